// Best-move memory: the move each position chose in the previous deepening iteration, so
// the next iteration tries it first. Two maps keyed by position hash: `current` takes this
// iteration's records, `previous` is only read. Owned by the thinking thread.
// Each map is an open-addressing table whose slots carry the stamp of the map's life they
// were written in; emptying a map only moves its stamp on, so the storage is kept across
// iterations and turns and an iteration takes memory only when its map must grow. A map that
// cannot grow (no memory, or the size limit) fills to 15/16 and then only overwrites: the
// moves it drops cost ordering, never correctness. The slots live on zeroed pages of their
// own, set aside for the size bound at once (no more: the system makes a page resident whole
// when it is first written, 2 MiB on Linux, so room beyond the bound could hold more than the
// memory limit counts) and grown into in place, so a map gives its memory back to the system
// whole when it is dropped. Should the system refuse the room, a map takes less, and at worst
// a small table inside the memory object: the search plays on with poorer move ordering.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "common/pages.h"
#include "common/prefetch.h"
#include "common/types.h"

namespace orin {

class BestMoveMemory {
 public:
  // Each map starts at 2^16 slots and grows fourfold at a time (kGrowthBits), but never
  // past 2^max_bits. The default, 24 MiB a map, keeps a whole game (with the combo cache's
  // pages) within the engine's memory ceiling and the 32-bit build's address space; a full
  // map only forgets moves. Tests pass a small limit to reach the full-table path.
  static constexpr int kDefaultMaxBits = 21;
  static constexpr int kMinBits = 16;  // the size a map starts at
  // Fourfold rather than twofold: a map reaches the size an iteration needs in half as many
  // steps, and each step rehashes every position held, so an iteration's positions are
  // moved a third as often. The price is a sparser table after a step, at most a quarter
  // full where doubling left it three eighths. It was measured when each step still took a
  // fresh table. On the first turn of a fresh engine in a busy 20x20 middle game, where one
  // iteration searches 1.8 million nodes and its map grows to a million slots, the search
  // ran 12 to 20% more nodes a second; on bench, whose maps grow once or twice in the whole
  // run, the speed stayed within 1%.
  static constexpr int kGrowthBits = 2;
  // The most positions a map of `slots` slots takes before it grows (while it may).
  // Three quarters: a search records at random all over its map, so a smaller table means
  // fewer pages to back and fewer misses in the processor's address translation cache,
  // which on 4 KiB pages (Windows) cost more than the longer probe runs, some four slots
  // for a new position on average, in one or two cache lines. Measured on the benchmark:
  // 7% less processor time on 4 KiB pages than doubling at half full, the same on 2 MiB
  // pages. Which moves are remembered does not depend on it.
  static constexpr std::size_t most_before_growing(std::size_t slots) { return slots / 4 * 3; }
  // A key's home slot is the high bits of the key times this odd constant. Zobrist keys are
  // already well spread, but their low bits are one raw 15-bit draw; the product's high
  // bits mix every draw of the key. Tests build keys with chosen homes through its inverse.
  static constexpr std::uint64_t kHomeMultiplier = 0x9E3779B97F4A7C15ull;
  explicit BestMoveMemory(int max_bits = kDefaultMaxBits);
  // Not copied or moved: a map may point into the object's own small table.
  BestMoveMemory(const BestMoveMemory&) = delete;
  BestMoveMemory& operator=(const BestMoveMemory&) = delete;

  static constexpr std::size_t kSlotBytes = 12;  // see Slot
  // The most both maps can hold at once with maps of at most 2^max_bits slots: both full
  // size. A map grows in place, so it never holds a second table.
  static constexpr std::size_t peak_bytes(int max_bits) {
    return kSlotBytes * (std::size_t{2} << max_bits);
  }
  // Bounds the maps at 2^max_bits slots (at least 2^kMinBits) from now on. A map set aside
  // for another bound is dropped, its memory going back to the system, and starts again at
  // its first size with room for exactly this one; so does a map the system refused that
  // room before, which tries again. So both maps may be emptied, and the turn driver calls
  // this before `reset`.
  void set_max_bits(int max_bits);
  int max_bits() const { return max_bits_; }
  // The address space set aside for both maps, and so the most of them the system can make
  // resident: never more than peak_bytes(max_bits()), less when the system refused room.
  std::size_t reserved_bytes() const;
  // Tests only: from now on the maps are refused, as if by the system, any room larger than
  // `bytes` (SIZE_MAX: none refused), for every memory object.
  static void set_reservation_ceiling_for_test(std::size_t bytes);

  std::optional<Point> lookup(Key key) const;  // from `previous`
  // Into `current`, overwriting. `ply` is how far below the root of its search the
  // position was met.
  void record(Key key, Point move, int ply);
  // record, carried out a few records later (the search's form). Nothing reads `current`
  // while it takes records, so a record need not reach its slot where the search stands: it
  // waits in a short queue while the slot is loaded, instead of the search waiting for a
  // random write into a large table. The queue keeps the order of the records, and every
  // call that reads or changes the maps otherwise (begin_iteration, reset, set_max_bits,
  // current_size, flush_records) carries out what waits first, so each map then holds
  // exactly what recording at once would have left there.
  void record_later(Key key, Point move, int ply);
  void flush_records();
  // False when `previous` holds no position met at `ply` or nearer the root. A search
  // places one stone a ply, so positions met at different plies differ in their number of
  // stones and in their keys (but for a collision of two hashes, which the keys are taken
  // never to have): a lookup at a deeper ply than any record can find nothing, and the
  // caller may skip it.
  bool may_hold(int ply) const { return ply <= maps_[1 - current_].deepest_ply; }
  void begin_iteration();                      // previous := current; current := empty
  void reset();                                // both empty
  // Starts loading the slot that lookup of `key` will probe first; the search asks for a
  // node's slot before it makes the move that leads there, so the memory latency hides behind
  // the move and the node's generation. record_later asks for its own slot.
  void prefetch_lookup(Key key) const {
    const Map& previous = maps_[1 - current_];
    orin::prefetch(&previous.slots[previous.home(key)]);
  }

  int current_size() {
    flush_records();
    return maps_[current_].size;
  }

 private:
  // 12 bytes, where a Key member would pad the slot to 16: a map backs a quarter fewer pages,
  // and a probe run crosses fewer cache lines. The key is kept whole, so lookups stay exact.
  struct Slot {
    unsigned char key_bytes[sizeof(Key)];  // the position's key, unaligned
    std::uint16_t stamp;                   // live only when equal to its map's stamp
    std::int8_t x, y;                      // the move; a board is at most 20 cells wide
    Key key() const {
      Key key;
      std::memcpy(&key, key_bytes, sizeof key);
      return key;
    }
    void set_key(Key key) { std::memcpy(key_bytes, &key, sizeof key); }
  };
  static_assert(sizeof(Slot) == kSlotBytes);
  static_assert(kMaxBoard <= 127);
  // The table a map falls back on when the system grants it no room at all: 12 KiB, small
  // enough to keep in the memory object, where its pages count with the engine's fixed part.
  static constexpr int kSmallBits = 10;
  struct Map {
    // A power of two in size: the start of `pages`, grown in place up to the room set aside
    // when the map was started, or else the small table.
    std::span<Slot> slots;
    int shift = 0;            // 64 - log2(slots.size())
    std::uint16_t stamp = 1;  // 0 is never live: fresh slots are zero
    int size = 0;             // positions held
    int deepest_ply = -1;     // of the records since the map was emptied
    bool can_grow = true;
    int most_bits = 0;  // log2 of the most slots the map can grow to
    PageArray<Slot> pages;

    void start_small(int max_bits, std::span<Slot> small);
    void clear();
    bool make_room();  // false: full, only overwrites are taken
    void grow(int bits);
    std::size_t home(Key key) const;
    Slot& probe(Key key);  // the key's slot, or the free slot that ends its run
  };

  // A record waiting in the queue. A ring of eight: the search records about once every
  // four nodes, so a record is carried out some thirty nodes after its slot was asked for,
  // longer than the slot takes to arrive from memory.
  struct PendingRecord {
    Key key;
    Point move;
  };
  static constexpr int kPendingRecords = 8;
  void store(Key key, Point move);  // into `current`, at once

  Map maps_[2];
  int current_ = 0;  // the other map is `previous`
  int max_bits_;
  PendingRecord pending_[kPendingRecords];
  int pending_count_ = 0;
  int next_pending_ = 0;  // the place the next record takes: the oldest once the ring is full
  // Each map's own, left unwritten until a map falls back on it; kept after the fields the
  // search reads, so those stay together.
  Slot small_tables_[2][std::size_t{1} << kSmallBits];
};

inline void BestMoveMemory::record_later(Key key, Point move, int ply) {
  Map& map = maps_[current_];
  map.deepest_ply = std::max(map.deepest_ply, ply);
  // Asked for now, written when carried out: the home slot's cache line, and the next one
  // too when the home slot lies in the second half of its line, where a probe run of three
  // slots (36 bytes) already crosses into it. From the first half, the second hint falls on
  // the same line and costs nothing.
  const Slot* const home = &map.slots[map.home(key)];
  orin::prefetch(home);
  orin::prefetch(reinterpret_cast<const unsigned char*>(home) + 32);
  PendingRecord& place = pending_[next_pending_];
  if (pending_count_ == kPendingRecords)
    store(place.key, place.move);
  else
    ++pending_count_;
  place = {key, move};
  next_pending_ = (next_pending_ + 1) % kPendingRecords;
}

extern BestMoveMemory best_move_memory;

}  // namespace orin
