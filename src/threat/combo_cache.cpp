#include "threat/combo_cache.h"

#include <algorithm>

#include "common/pages.h"
#include "threat/combo_search.h"

namespace orin {

namespace {

constexpr std::size_t kStaticSlots = std::size_t{1} << kComboCacheStaticBits;

// The blocks' table before the first resize and whenever the system grants no larger one:
// small enough to keep in static storage, large enough that a slot fixes the hash's low
// 8 bits, which the entries leave out. [fours_only][attacker - 1][slot], one block after
// the other.
alignas(64) ComboEntry static_slots[4 * kStaticSlots];

// The table taken from the system, empty while the static one is in use.
PageArray<ComboEntry> storage;
int slot_bits = kComboCacheStaticBits;

void point_blocks_at(ComboEntry* first, int bits) {
  const std::size_t slots = std::size_t{1} << bits;
  for (int mode = 0; mode < 2; ++mode) {
    for (int attacker = 0; attacker < 2; ++attacker) {
      combo_cache.block[mode][attacker] = first + (2 * mode + attacker) * slots;
    }
  }
  combo_cache.slot_mask = slots - 1;
  slot_bits = bits;
}

}  // namespace

ComboCache combo_cache = {{{&static_slots[0], &static_slots[kStaticSlots]},
                           {&static_slots[2 * kStaticSlots], &static_slots[3 * kStaticSlots]}},
                          kStaticSlots - 1,
                          0,
                          0};

int combo_cache_resize(int bits) {
  bits = std::max(bits, kComboCacheStaticBits);
  if (bits == slot_bits) return slot_bits;
  // Back to the static table first, so the old table and the new never add up.
  point_blocks_at(static_slots, kComboCacheStaticBits);
  std::fill(std::begin(static_slots), std::end(static_slots), ComboEntry{});
  storage = PageArray<ComboEntry>();
  for (; bits > kComboCacheStaticBits; --bits) {
    try {
      storage = PageArray<ComboEntry>(combo_cache_bytes(bits) / sizeof(ComboEntry));
      point_blocks_at(storage.data(), bits);
      break;
    } catch (const std::bad_alloc&) {
      // Refused: try half the size.
    }
  }
  return slot_bits;
}

int combo_cache_slot_bits() { return slot_bits; }

void combo_cache_probe(Key hash, int attacker, bool fours_only, int depth) {
  const ComboEntry entry = combo_cache_entry(hash, fours_only, attacker);
  if (combo_entry_holds(entry, hash) && depth <= combo_entry_depth(entry)) ++combo_cache.hit;
}

void combo_cache_store(int depth, Key hash, bool fours_only, int attacker) {
  // A search unwinding after its budget ran out has results that mean nothing.
  if (combo_budget_spent()) return;
  ComboEntry& entry = combo_cache_entry(hash, fours_only, attacker);
  if (combo_entry_holds(entry, hash) && combo_entry_depth(entry) > depth) return;
  entry = combo_entry(hash, depth);
  ++combo_cache.total;
}

}  // namespace orin
