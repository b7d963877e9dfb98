// The combo cache: a direct-mapped table of combo-search nodes keyed by the position hash,
// one table per mode flag and one block per attacker. Nothing is read back from it; its
// store and hit counters are what the rest of the engine sees. 288 MiB of zero-initialised
// static storage, so a page is first touched only when a search stores into it. Owned by
// the thinking thread; never cleared for the life of the process.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace orin {

struct ComboEntry {
  std::uint32_t hash_low;
  std::int32_t hash_high;
  std::int32_t depth;
};
static_assert(sizeof(ComboEntry) == 12);

constexpr int kComboSlots = 1 << 22;

struct ComboCache {
  ComboEntry table[2][3][kComboSlots];  // [fours_only][attacker][slot]; block 0 unused
  std::uint32_t total;                  // stores that wrote, modulo 2^32
  std::uint32_t hit;                    // probes that found their position, modulo 2^32
};
static_assert(sizeof(ComboCache::table) == 288u * 1024 * 1024);

extern ComboCache combo_cache;

// |h| mod 2^22 with h the hash as a signed 64-bit number; the most negative hash maps to 0.
inline int combo_cache_slot(Key hash) {
  // Negating in unsigned arithmetic gives the magnitude of a negative hash; for the most
  // negative one it gives 2^63, whose low 22 bits are 0.
  const Key magnitude = (hash >> 63) != 0 ? Key{0} - hash : hash;
  return static_cast<int>(magnitude & (kComboSlots - 1));
}

// Asks the processor to start loading the entry a later probe or store of this position
// will read. A hint only: it changes no entry and no counter.
inline void combo_cache_prefetch(Key hash, int attacker, bool fours_only) {
#if defined(__GNUC__) || defined(__clang__)
  const ComboEntry* entry =
      &combo_cache.table[fours_only ? 1 : 0][attacker][combo_cache_slot(hash)];
  // An entry is 12 bytes, so it may straddle two cache lines.
  __builtin_prefetch(entry);
  __builtin_prefetch(reinterpret_cast<const char*>(entry) + sizeof(ComboEntry) - 1);
#else
  (void)hash, (void)attacker, (void)fours_only;
#endif
}

// Counts a hit when the slot holds this position searched at least `depth` deep.
void combo_cache_probe(Key hash, int attacker, bool fours_only, int depth);
// Records the node unless the combo budget is spent or the slot holds the same position
// searched deeper.
void combo_cache_store(int depth, Key hash, bool fours_only, int attacker);

}  // namespace orin
