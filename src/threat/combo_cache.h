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

extern ComboCache combo_cache;

// |h| mod 2^22 with h the hash as a signed 64-bit number; the most negative hash maps to 0.
int combo_cache_slot(Key hash);
void combo_cache_probe(Key hash, int attacker, bool fours_only, int depth);
void combo_cache_store(int depth, Key hash, bool fours_only, int attacker);

}  // namespace orin
