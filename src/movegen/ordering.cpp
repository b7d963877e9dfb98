// STUB: placeholder until this module is built; replace the whole file.
#include "movegen/ordering.h"
namespace orin {
void order_moves(MoveList&, int) {}
}  // namespace orin
