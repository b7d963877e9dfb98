// STUB: placeholder until this module is built; replace the whole file.
#include "position/consistency.h"
namespace orin {
bool position_is_consistent(int) { return true; }
}  // namespace orin
