// STUB: placeholder until this module is built; replace the whole file.
#include "movegen/candidates.h"
namespace orin {
MoveList gather_candidates() { return {}; }
MoveList gather_local_candidates(int, int) { return {}; }
}  // namespace orin
