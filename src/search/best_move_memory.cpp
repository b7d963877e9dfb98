#include "search/best_move_memory.h"

namespace orin {

BestMoveMemory best_move_memory;

namespace {

constexpr int kInitialBits = 16;  // 65536 slots, 1 MiB a map; grows on demand

}  // namespace

BestMoveMemory::BestMoveMemory() {
  for (Map& map : maps_) {
    map.slots.assign(std::size_t{1} << kInitialBits, Slot{});
    map.shift = 64 - kInitialBits;
  }
}

// Zobrist keys are already well spread, but their low bits are one raw 15-bit draw;
// a multiplicative hash takes the high bits, which mix every draw of the key.
std::size_t BestMoveMemory::Map::home(Key key) const {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

void BestMoveMemory::Map::clear() {
  size = 0;
  if (++stamp == 0) {  // after 2^32 clears, stale stamps could come back to life
    for (Slot& slot : slots) slot.stamp = 0;
    stamp = 1;
  }
}

void BestMoveMemory::Map::grow() {
  std::vector<Slot> old(slots.size() * 2, Slot{});
  old.swap(slots);
  --shift;
  const std::size_t mask = slots.size() - 1;
  const std::uint32_t old_stamp = stamp;
  stamp = 1;
  for (const Slot& slot : old) {
    if (slot.stamp != old_stamp) continue;
    std::size_t i = home(slot.key);
    while (slots[i].stamp == stamp) i = (i + 1) & mask;
    slots[i] = slot;
    slots[i].stamp = stamp;
  }
}

std::optional<Point> BestMoveMemory::lookup(Key key) const {
  const Map& map = maps_[1 - current_];
  const std::size_t mask = map.slots.size() - 1;
  for (std::size_t i = map.home(key);; i = (i + 1) & mask) {
    const Slot& slot = map.slots[i];
    if (slot.stamp != map.stamp) return std::nullopt;
    if (slot.key == key) return Point{slot.x, slot.y};
  }
}

void BestMoveMemory::prefetch(Key key) const {
#if defined(__GNUC__)
  for (const Map& map : maps_) __builtin_prefetch(&map.slots[map.home(key)]);
#else
  (void)key;
#endif
}

void BestMoveMemory::record(Key key, Point move) {
  Map& map = maps_[current_];
  // Half full at most, so probe runs stay short and a free slot always exists.
  if (2 * (map.size + 1) > static_cast<int>(map.slots.size())) map.grow();
  const std::size_t mask = map.slots.size() - 1;
  std::size_t i = map.home(key);
  while (map.slots[i].stamp == map.stamp && map.slots[i].key != key) i = (i + 1) & mask;
  Slot& slot = map.slots[i];
  if (slot.stamp != map.stamp) {
    slot.key = key;
    slot.stamp = map.stamp;
    ++map.size;
  }
  slot.x = static_cast<std::int16_t>(move.x);
  slot.y = static_cast<std::int16_t>(move.y);
}

void BestMoveMemory::begin_iteration() {
  current_ = 1 - current_;
  maps_[current_].clear();
}

void BestMoveMemory::reset() {
  maps_[0].clear();
  maps_[1].clear();
}

}  // namespace orin
