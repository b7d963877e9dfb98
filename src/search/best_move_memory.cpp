#include "search/best_move_memory.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

namespace orin {

namespace {

std::size_t reservation_ceiling = SIZE_MAX;  // see set_reservation_ceiling_for_test

}  // namespace

BestMoveMemory best_move_memory;

BestMoveMemory::BestMoveMemory(int max_bits) : max_bits_(std::max(max_bits, kMinBits)) {
  for (int i = 0; i < 2; ++i) maps_[i].start_small(max_bits_, small_tables_[i]);
}

void BestMoveMemory::set_max_bits(int max_bits) {
  flush_records();
  max_bits_ = std::max(max_bits, kMinBits);
  for (int i = 0; i < 2; ++i) {
    if (maps_[i].pages.capacity() != std::size_t{1} << max_bits_) {
      maps_[i].start_small(max_bits_, small_tables_[i]);
    }
  }
}

std::size_t BestMoveMemory::reserved_bytes() const {
  return (maps_[0].pages.capacity() + maps_[1].pages.capacity()) * kSlotBytes;
}

void BestMoveMemory::set_reservation_ceiling_for_test(std::size_t bytes) {
  reservation_ceiling = bytes;
}

// An empty map of 2^kMinBits slots (768 KiB), with room set aside to grow to 2^max_bits
// and no further. The old table is given back before the new one is asked for, so the two
// never add up. Refused, the map asks for half the room, down to its first size with none
// to grow into, and then makes do with `small`.
void BestMoveMemory::Map::start_small(int max_bits, std::span<Slot> small) {
  pages = PageArray<Slot>();
  for (int bits = max_bits; bits >= kMinBits; --bits) {
    try {
      const std::size_t room = std::size_t{1} << bits;
      if (room * kSlotBytes > reservation_ceiling) throw std::bad_alloc();
      pages = PageArray<Slot>(room, std::size_t{1} << kMinBits);
      slots = {pages.data(), pages.size()};
      most_bits = bits;
      break;
    } catch (const std::bad_alloc&) {
      // Refused: try half the room.
    }
  }
  if (pages.size() == 0) {
    std::fill(small.begin(), small.end(), Slot{});
    slots = small;
    most_bits = kSmallBits;
  }
  shift = 64 - std::countr_zero(slots.size());
  stamp = 1;
  size = 0;
  deepest_ply = -1;
  can_grow = true;
}

std::size_t BestMoveMemory::Map::home(Key key) const {
  return static_cast<std::size_t>(key * kHomeMultiplier >> shift);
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
  can_grow = true;     // memory refused once may be there for a later iteration
  if (++stamp == 0) {  // after 2^16 clears, stale stamps could come back to life
    for (Slot& slot : slots) slot.stamp = 0;
    stamp = 1;
  }
}

// Past most_before_growing the map grows while it may; a map that may not still takes
// new keys up to 15/16, so a free slot always ends a probe.
bool BestMoveMemory::Map::make_room() {
  const std::size_t capacity = slots.size();
  if (static_cast<std::size_t>(size) + 1 <= most_before_growing(capacity)) return true;
  if (can_grow && 64 - shift < most_bits) {
    try {
      grow(std::min(64 - shift + kGrowthBits, most_bits));
      return true;
    } catch (const std::bad_alloc&) {
      can_grow = false;
    }
  }
  return 16 * (static_cast<std::size_t>(size) + 1) <= 15 * capacity;
}

// In place: the table's first part is the old table, so the pages it has written are kept
// and only the new part is fresh. The positions are rehashed all at once. That cannot make a
// move late: a map grows only while the search records, which it stops doing a third of the
// way through its budget, and a growth takes a fraction of the time the search took to record
// what it moves (the largest, 786,432 positions into 2^21 slots, 7 to 34 ms on a 2.45 GHz
// EPYC, where recording them takes 70 to 110 ms in a bare loop and seconds in a search).
// The live positions are first packed at the top of the new part, above the old table (the
// table at least doubles, and at most 15/16 of it is live), then placed from there, each at
// the first slot of its probe run not yet placed. A placement that lands on a packed
// position not yet placed takes its slot and carries that position on to be placed next:
// every position is then placed once, and a probe run only ever gains slots, as linear
// probing needs.
void BestMoveMemory::Map::grow(int bits) {
  const std::size_t old_count = slots.size();
  const std::size_t count = std::size_t{1} << bits;
  pages.grow(count);  // throws, leaving the map as it was, when the system refuses
  slots = {pages.data(), count};

  // Slots of the map's earlier lives carry smaller stamps than the live ones, fresh slots
  // carry 0, so the next stamp marks the placed positions alone, unless it comes round to
  // 0: the stale stamps are then cleared first.
  std::uint16_t live = stamp;
  if (live == UINT16_MAX) {
    for (std::size_t i = 0; i < old_count; ++i) slots[i].stamp = slots[i].stamp == live ? 1 : 0;
    live = 1;
  }
  const std::uint16_t placed = live + 1;

  std::size_t packed_from = count;
  for (std::size_t i = old_count; i-- > 0;) {
    if (slots[i].stamp == live) slots[--packed_from] = slots[i];
  }
  shift = 64 - bits;
  stamp = placed;
  for (std::size_t next = packed_from; next < count; ++next) {
    if (slots[next].stamp != live) continue;  // placed already, by a placement that landed here
    Slot carried = slots[next];
    slots[next].stamp = 0;
    for (;;) {
      Slot& slot = probe(carried.key());
      const Slot landed_on = slot;
      slot = carried;
      slot.stamp = placed;
      const bool was_packed = &slot >= &slots[packed_from] && landed_on.stamp == live;
      if (!was_packed) break;
      carried = landed_on;
    }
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

void BestMoveMemory::record(Key key, Point move, int ply) {
  Map& map = maps_[current_];
  map.deepest_ply = std::max(map.deepest_ply, ply);
  store(key, move);
}

// The oldest first, as they were recorded.
void BestMoveMemory::flush_records() {
  for (int i = pending_count_; i > 0; --i) {
    const PendingRecord& record = pending_[(next_pending_ + kPendingRecords - i) % kPendingRecords];
    store(record.key, record.move);
  }
  pending_count_ = 0;
}

void BestMoveMemory::store(Key key, Point move) {
  Map& map = maps_[current_];
  const bool room = map.make_room();
  Slot& slot = map.probe(key);
  if (slot.stamp != map.stamp) {
    if (!room) return;  // full: this position's move is not remembered
    slot.set_key(key);
    slot.stamp = map.stamp;
    ++map.size;
  }
  slot.x = static_cast<std::int8_t>(move.x);
  slot.y = static_cast<std::int8_t>(move.y);
}

void BestMoveMemory::begin_iteration() {
  flush_records();
  current_ = 1 - current_;
  maps_[current_].clear();
}

void BestMoveMemory::reset() {
  flush_records();
  maps_[0].clear();
  maps_[1].clear();
}

}  // namespace orin
