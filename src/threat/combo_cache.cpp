#include "threat/combo_cache.h"

#include "threat/combo_search.h"

namespace orin {

// Zero-initialised, so it lives in .bss: the system backs a page with memory only when a
// store first writes into it.
ComboCache combo_cache;

namespace {

ComboEntry& entry_for(Key hash, bool fours_only, int attacker) {
  return combo_cache.table[fours_only ? 1 : 0][attacker][combo_cache_slot(hash)];
}

bool holds(const ComboEntry& entry, Key hash) {
  return entry.hash_low == static_cast<std::uint32_t>(hash) &&
         entry.hash_high == static_cast<std::int32_t>(hash >> 32);
}

}  // namespace

void combo_cache_probe(Key hash, int attacker, bool fours_only, int depth) {
  const ComboEntry& entry = entry_for(hash, fours_only, attacker);
  if (holds(entry, hash) && depth <= entry.depth) ++combo_cache.hit;
}

void combo_cache_store(int depth, Key hash, bool fours_only, int attacker) {
  // A search unwinding after its budget ran out has results that mean nothing.
  if (combo_budget_spent()) return;
  ComboEntry& entry = entry_for(hash, fours_only, attacker);
  if (holds(entry, hash) && entry.depth > depth) return;
  entry.hash_low = static_cast<std::uint32_t>(hash);
  entry.hash_high = static_cast<std::int32_t>(hash >> 32);
  entry.depth = depth;
  ++combo_cache.total;
}

}  // namespace orin
