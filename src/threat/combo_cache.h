// The combo cache: a direct-mapped table of combo-search nodes keyed by the position hash,
// one block for each mode flag and attacker (1 or 2; no search attacks for another side,
// so no block is kept for one). Nothing is read back from it; its store and hit counters
// are what the rest of the engine sees. The blocks live on zeroed pages of their own, 2^22
// slots each, 8 bytes a slot (128 MiB in all), unless a memory limit asks for fewer. The
// table is backed by memory one region at a time: between turns by the thinking thread,
// ahead of the searches, or by the first store into a region that is not backed yet, after
// a fresh look at the clock. A probe of such a region finds nothing without reading it, so
// no search waits for the system to back a page except where the store rule allows for it.
// Owned by the thinking thread; the entries are lost only when the table is resized, the
// counters never.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/prefetch.h"
#include "common/types.h"
#include "threat/combo_search.h"

namespace orin {

// Slots per block, as a power of two: the engine's own size, the least a memory limit can
// bring it to, and the static table's, which blocks have before the first resize and when
// the system grants no larger one.
constexpr int kComboCacheBits = 22;
constexpr int kComboCacheMinBits = 12;
constexpr int kComboCacheStaticBits = 8;

// One entry is one 64-bit word: bits 8..63 of the position's hash, and the depth searched
// in bits 0..7. Keeping the hash's high bits only is still exact, because every table has
// at least 2^8 slots a block: the slot is |h| mod 2^bits (h the hash as a signed 64-bit
// number), so two hashes in one slot have the same |h| mod 2^8. Equal bits 8..63 include
// the sign bit, and |h| mod 2^8 with the sign gives h mod 2^8 (h itself when h >= 0, the
// negation of |h| otherwise, the most negative hash included), so the two hashes are
// equal: comparing bits 8..63 is comparing all 64. An aligned word never straddles two
// cache lines, so a probe waits on one memory access, and the table is two thirds the
// size three 32-bit fields would make it.
struct alignas(8) ComboEntry {
  std::uint64_t word;
};
static_assert(sizeof(ComboEntry) == 8);
static_assert(kComboCacheStaticBits >= 8 && kComboCacheMinBits >= kComboCacheStaticBits,
              "a slot must fix the hash's low 8 bits for the entry to drop them");

constexpr Key kComboDepthMask = 0xFF;
// The deepest search an entry can record; a deeper one would spill into the hash bits.
constexpr int kComboCacheMaxDepth = static_cast<int>(kComboDepthMask);

constexpr ComboEntry combo_entry(Key hash, int depth) {
  return {(hash & ~kComboDepthMask) | static_cast<Key>(depth)};
}
constexpr int combo_entry_depth(ComboEntry entry) {
  return static_cast<int>(entry.word & kComboDepthMask);
}
// True when the entry was stored for this hash (in this hash's slot: see above).
constexpr bool combo_entry_holds(ComboEntry entry, Key hash) {
  return ((entry.word ^ hash) & ~kComboDepthMask) == 0;
}

struct ComboCache {
  ComboEntry* block[2][2];  // [fours_only][attacker - 1]
  Key slot_mask;            // slots per block - 1
  std::uint32_t total;      // stores that wrote, modulo 2^32
  std::uint32_t hit;        // probes that found their position, modulo 2^32
};

extern ComboCache combo_cache;

// The memory the table of 2^slot_bits slots per block takes once every page is written.
constexpr std::size_t combo_cache_bytes(int slot_bits) {
  return std::size_t{4} * sizeof(ComboEntry) << slot_bits;
}
static_assert(combo_cache_bytes(kComboCacheBits) == 128u * 1024 * 1024);

// Gives 2^slot_bits slots to every block (at most 2^kComboCacheBits), emptying them, unless
// they have that many already; the old table goes back to the system before the new one is
// asked for, and none of the new one is backed. Should
// the system refuse, the table takes the largest size below that it grants, and at worst
// the static table of 2^kComboCacheStaticBits slots a block, which is also what a request
// for fewer gets and what the blocks have until the first call (enough for a search run
// outside a turn). Returns the bits in force.
int combo_cache_resize(int slot_bits);
int combo_cache_slot_bits();

// The table is backed this many bytes at a time: an eighth of a 2 MiB page, so that on
// 4 KiB pages, where each page faults on its own, backing one costs a store no more than
// 64 faults.
constexpr std::size_t kComboCacheRegionBytes = std::size_t{256} << 10;
// Backs the first region not backed yet; false when every region of the table is.
bool combo_cache_back_next_region();
// Regions of the table not backed yet.
std::size_t combo_cache_regions_to_back();

// |h| mod (slots per block) with h the hash as a signed 64-bit number; the most negative
// hash maps to 0.
inline std::size_t combo_cache_slot(Key hash) {
  // Negating in unsigned arithmetic gives the magnitude of a negative hash; for the most
  // negative one it gives 2^63, whose low bits are all 0.
  const Key magnitude = (hash >> 63) != 0 ? Key{0} - hash : hash;
  return static_cast<std::size_t>(magnitude & combo_cache.slot_mask);
}

inline ComboEntry& combo_cache_entry(Key hash, bool fours_only, int attacker) {
  return combo_cache.block[fours_only ? 1 : 0][attacker - 1][combo_cache_slot(hash)];
}

// Asks the processor to start loading the entry a later probe or store of this position
// will read. A hint only: it changes no entry and no counter.
inline void combo_cache_prefetch(Key hash, int attacker, bool fours_only) {
  prefetch(&combo_cache_entry(hash, fours_only, attacker));
}

// The search's probes and stores. Depths run from 0 to kComboCacheMaxDepth.
// - A probe counts a hit when the slot holds this position searched at least `depth` deep.
// - A store records the node unless the combo budget is spent at the call or the slot holds
//   the same position searched deeper. Into a region not backed yet, the budget is read
//   again on the clock itself rather than the node clock, since backing the region stops
//   the search for a while.
// Both are carried out a few calls later. Nothing is ever read back from the cache but its
// counters, so a probe need not be made where the search stands: it waits in a short queue
// while its slot is loaded, and the search goes on instead of waiting for a random read of
// a large table. The queue keeps the order of the calls, so once it is flushed every entry
// and counter is what carrying out each call at once would have made of them.
inline void combo_cache_probe_later(Key hash, int attacker, bool fours_only, int depth);
inline void combo_cache_store_later(int depth, Key hash, bool fours_only, int attacker);
// Carries out what waits in the queue; the search does so before it returns, so outside a
// search the queue is empty.
void combo_cache_flush();

namespace detail {

// The queue of probes and stores not carried out yet: a ring of sixteen places, the next
// one to fill holding the oldest call, so that a new call first carries that one out. A
// node makes a probe and, unless it is a leaf, a store, so sixteen calls span some eight
// nodes of the search: longer than a slot takes to arrive from memory. It sits in the
// header so that the search's calls, a few at every node, are inlined there.
//
// A call is its slot and the entry a store would write, combo_entry(hash, depth), which
// carries both the hash bits an entry compares and the depth; the slot's lowest address bit,
// always clear in an aligned entry, tells a store from a probe. A place holds no call when
// it holds the probe kNoCall, which can find nothing: its slot is never written, so it holds
// the empty entry, whose hash bits differ from the call's. That spares a test of every place
// and a count of the calls waiting.
struct PendingCall {
  std::uintptr_t slot_and_store;
  std::uint64_t entry;
};
constexpr std::uintptr_t kStoreBit = 1;
static_assert(alignof(ComboEntry) > kStoreBit, "the lowest address bit of a slot must be free");
constexpr unsigned kQueueLength = 16;
static_assert(std::has_single_bit(kQueueLength));
struct CallQueue {
  PendingCall place[kQueueLength];
  unsigned next;
};
extern CallQueue call_queue;
extern ComboEntry never_written;
inline const PendingCall kNoCall = {reinterpret_cast<std::uintptr_t>(&never_written),
                                    ~std::uint64_t{0}};
static_assert(!combo_entry_holds(ComboEntry{}, ~std::uint64_t{0}));

// Which regions of the table in use are backed, one byte each (1: backed), counted from
// table_start; the bytes past the table's regions stay 0.
constexpr int kRegionShift = 18;
static_assert(kComboCacheRegionBytes == std::size_t{1} << kRegionShift);
constexpr std::size_t kMostRegions = combo_cache_bytes(kComboCacheBits) >> kRegionShift;
struct Regions {
  const unsigned char* table_start;
  std::size_t count;
  std::uint8_t backed[kMostRegions];
};
extern Regions regions;

// The region `slot` lies in, for a slot of the table. The one address outside it that a
// call holds, kNoCall's, may give any region, backed or not: carry_out finds nothing there
// either way.
inline std::size_t region_of(const ComboEntry* slot) {
  static_assert(std::has_single_bit(kMostRegions));
  return ((reinterpret_cast<std::uintptr_t>(slot) -
           reinterpret_cast<std::uintptr_t>(regions.table_start)) >>
          kRegionShift) &
         (kMostRegions - 1);
}

inline bool in_backed_region(const ComboEntry* slot) {
  return regions.backed[region_of(slot)] != 0;
}

// A call whose slot lies in no backed region, through the plain forms, which test the
// region and back it for a store (the cache's own source).
void carry_out_plainly(const PendingCall& call);

// In a backed region a call reads and writes its slot as the plain forms do there.
inline void carry_out(const PendingCall& call) {
  ComboEntry* const slot = reinterpret_cast<ComboEntry*>(call.slot_and_store & ~kStoreBit);
  if (!in_backed_region(slot)) [[unlikely]] {
    carry_out_plainly(call);
    return;
  }
  const ComboEntry held = *slot;
  const bool same = combo_entry_holds(held, call.entry);
  const int depth = combo_entry_depth({call.entry});
  const int held_depth = combo_entry_depth(held);
  if (call.slot_and_store & kStoreBit) {
    if (same && held_depth > depth) return;
    *slot = {call.entry};
    ++combo_cache.total;
  } else {
    combo_cache.hit += same && depth <= held_depth;
  }
}

inline void enqueue(ComboEntry& slot, Key hash, int depth, std::uintptr_t store_bit) {
  // Asked for now, read when carried out.
  prefetch(&slot);
  PendingCall& place = call_queue.place[call_queue.next];
  carry_out(place);
  place = {reinterpret_cast<std::uintptr_t>(&slot) | store_bit, combo_entry(hash, depth).word};
  call_queue.next = (call_queue.next + 1) % kQueueLength;
}

}  // namespace detail

inline void combo_cache_probe_later(Key hash, int attacker, bool fours_only, int depth) {
  detail::enqueue(combo_cache_entry(hash, fours_only, attacker), hash, depth, 0);
}

inline void combo_cache_store_later(int depth, Key hash, bool fours_only, int attacker) {
  if (combo_budget_spent()) return;
  detail::enqueue(combo_cache_entry(hash, fours_only, attacker), hash, depth, detail::kStoreBit);
}

}  // namespace orin
