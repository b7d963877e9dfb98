#include "threat/combo_cache.h"

#include "common/pages.h"
#include "threat/combo_search.h"

namespace orin {

namespace {

// The one slot of each block before the table is first sized.
ComboEntry unsized_slots[2][2];

// The four blocks, one after the other: [fours_only][attacker - 1][slot].
PageArray<ComboEntry> storage;
int slot_bits = 0;

bool holds(const ComboEntry& entry, Key hash) {
  return entry.hash_low == static_cast<std::uint32_t>(hash) &&
         entry.hash_high == static_cast<std::int32_t>(hash >> 32);
}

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

ComboCache combo_cache = {
    {{&unsized_slots[0][0], &unsized_slots[0][1]}, {&unsized_slots[1][0], &unsized_slots[1][1]}},
    0,
    0,
    0};

int combo_cache_resize(int bits) {
  if (storage.size() != 0 && bits == slot_bits) return slot_bits;
  // Back to one slot first, so the old table and the new never add up.
  point_blocks_at(&unsized_slots[0][0], 0);
  unsized_slots[0][0] = unsized_slots[0][1] = unsized_slots[1][0] = unsized_slots[1][1] = {};
  storage = PageArray<ComboEntry>();
  for (; bits > 0; --bits) {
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
  const ComboEntry& entry = combo_cache_entry(hash, fours_only, attacker);
  if (holds(entry, hash) && depth <= entry.depth) ++combo_cache.hit;
}

void combo_cache_store(int depth, Key hash, bool fours_only, int attacker) {
  // A search unwinding after its budget ran out has results that mean nothing.
  if (combo_budget_spent()) return;
  ComboEntry& entry = combo_cache_entry(hash, fours_only, attacker);
  if (holds(entry, hash) && entry.depth > depth) return;
  entry.hash_low = static_cast<std::uint32_t>(hash);
  entry.hash_high = static_cast<std::int32_t>(hash >> 32);
  entry.depth = depth;
  ++combo_cache.total;
}

}  // namespace orin
