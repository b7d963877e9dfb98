#include "search/best_move_memory.h"

#include <algorithm>
#include <new>

namespace orin {

BestMoveMemory best_move_memory;

BestMoveMemory::BestMoveMemory(int max_bits) : max_bits_(max_bits) {
  for (Map& map : maps_) map.start_small();
}

void BestMoveMemory::set_max_bits(int max_bits) {
  max_bits_ = std::max(max_bits, kMinBits);
  for (Map& map : maps_) {
    if (64 - map.shift > max_bits_) map.start_small();
  }
}

// An empty map of 2^kMinBits slots (1 MiB). The old table is given back before the new
// one is asked for, so the two never add up.
void BestMoveMemory::Map::start_small() {
  slots = PageArray<Slot>();
  before = PageArray<Slot>();
  slots = PageArray<Slot>(std::size_t{1} << kMinBits);
  shift = 64 - kMinBits;
  stamp = 1;
  size = 0;
  deepest_ply = -1;
  can_grow = true;
}

// Zobrist keys are already well spread, but their low bits are one raw 15-bit draw;
// a multiplicative hash takes the high bits, which mix every draw of the key.
namespace {
std::uint64_t mixed(Key key) { return key * 0x9E3779B97F4A7C15ull; }
}  // namespace

std::size_t BestMoveMemory::Map::home(Key key) const {
  return static_cast<std::size_t>(mixed(key) >> shift);
}

BestMoveMemory::Slot& BestMoveMemory::Map::probe(Key key) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = home(key);
  while (slots[i].stamp == stamp && slots[i].key() != key) i = (i + 1) & mask;
  return slots[i];
}

void BestMoveMemory::Map::clear() {
  size = 0;
  deepest_ply = -1;
  before = PageArray<Slot>();  // an emptied map has nothing left to move
  can_grow = true;     // memory refused once may be there for a later iteration
  if (++stamp == 0) {  // after 2^16 clears, stale stamps could come back to life
    for (Slot& slot : slots) slot.stamp = 0;
    stamp = 1;
  }
}

// Past most_before_growing the map grows while it may; a map that may not still takes
// new keys up to 15/16, so a free slot always ends a probe.
bool BestMoveMemory::Map::make_room(int max_bits) {
  const std::size_t capacity = slots.size();
  if (static_cast<std::size_t>(size) + 1 <= most_before_growing(capacity)) return true;
  if (can_grow && 64 - shift < max_bits) {
    try {
      grow(std::min(64 - shift + kGrowthBits, max_bits));
      return true;
    } catch (const std::bad_alloc&) {
      can_grow = false;
    }
  }
  return 16 * (static_cast<std::size_t>(size) + 1) <= 15 * capacity;
}

void BestMoveMemory::Map::grow(int bits) {
  finish_growing();  // never two tables before
  PageArray<Slot> larger(std::size_t{1} << bits);
  before = std::move(slots);
  slots = std::move(larger);
  before_shift = shift;
  before_stamp = stamp;
  moved_up_to = 0;
  shift = 64 - bits;
  stamp = 1;
}

// A live slot below moved_up_to is in the new table already, and one above it is not: a
// record of its key updates it where it is (see record), so moving it never meets its
// key in the new table.
void BestMoveMemory::Map::move_some(std::size_t count) {
  if (!growing()) return;
  const std::size_t end = std::min(before.size(), moved_up_to + count);
  for (; moved_up_to < end; ++moved_up_to) {
    const Slot& slot = before[moved_up_to];
    if (slot.stamp != before_stamp) continue;
    Slot& fresh = probe(slot.key());
    fresh = slot;
    fresh.stamp = stamp;
  }
  if (moved_up_to == before.size()) before = PageArray<Slot>();
}

BestMoveMemory::Slot* BestMoveMemory::Map::find_before(Key key) {
  if (!growing()) return nullptr;
  const std::size_t mask = before.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(mixed(key) >> before_shift);; i = (i + 1) & mask) {
    Slot& slot = before[i];
    if (slot.stamp != before_stamp) return nullptr;
    // A moved slot's key is in the new table, where the caller looked first.
    if (slot.key() == key) return i >= moved_up_to ? &slot : nullptr;
  }
}

std::optional<Point> BestMoveMemory::lookup(Key key) const {
  const Map& map = maps_[1 - current_];
  const std::size_t mask = map.slots.size() - 1;
  for (std::size_t i = map.home(key);; i = (i + 1) & mask) {
    const Slot& slot = map.slots[i];
    if (slot.stamp != map.stamp) return std::nullopt;
    if (slot.key() == key) return Point{slot.x, slot.y};
  }
}

void BestMoveMemory::prefetch(Key key, bool lookup_too) const {
#if defined(__GNUC__)
  const Map& current = maps_[current_];
  __builtin_prefetch(&current.slots[current.home(key)]);
  if (lookup_too) {
    const Map& previous = maps_[1 - current_];
    __builtin_prefetch(&previous.slots[previous.home(key)]);
  }
#else
  (void)key, (void)lookup_too;
#endif
}

void BestMoveMemory::record(Key key, Point move, int ply) {
  Map& map = maps_[current_];
  map.deepest_ply = std::max(map.deepest_ply, ply);
  const bool room = map.make_room(max_bits_);
  map.move_some(kMovedPerRecord);
  Slot* slot = &map.probe(key);
  if (slot->stamp != map.stamp) {
    if (Slot* held = map.find_before(key)) {
      slot = held;  // not moved yet: it takes the move where it is
    } else {
      if (!room) return;  // full: this position's move is not remembered
      slot->set_key(key);
      slot->stamp = map.stamp;
      ++map.size;
    }
  }
  slot->x = static_cast<std::int8_t>(move.x);
  slot->y = static_cast<std::int8_t>(move.y);
}

void BestMoveMemory::begin_iteration() {
  // Lookups read one table only: the map they will read finishes growing first.
  maps_[current_].finish_growing();
  current_ = 1 - current_;
  maps_[current_].clear();
}

void BestMoveMemory::reset() {
  maps_[0].clear();
  maps_[1].clear();
}

}  // namespace orin
