// STUB: placeholder until this module is built; replace the whole file.
#include "threat/classify.h"
namespace orin {
ThreatLists classify_threats(int, const MoveList&) { return {}; }
}  // namespace orin
