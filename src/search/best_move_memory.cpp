// STUB: placeholder until this module is built; replace the whole file.
#include "search/best_move_memory.h"
namespace orin {
BestMoveMemory best_move_memory;
std::optional<Point> BestMoveMemory::lookup(Key) const { return std::nullopt; }
void BestMoveMemory::record(Key, Point) {}
void BestMoveMemory::begin_iteration() {}
void BestMoveMemory::reset() {}
}  // namespace orin
