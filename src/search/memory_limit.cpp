#include "search/memory_limit.h"

namespace orin {

namespace {

long long memory_limit = 0;

bool fits(MemorySizes sizes, long long limit_bytes) {
  return memory_peak_bytes(sizes) <= static_cast<unsigned long long>(limit_bytes);
}

}  // namespace

MemorySizes memory_sizes_for(long long limit_bytes) {
  if (limit_bytes <= 0 || fits(kFullMemorySizes, limit_bytes)) return kFullMemorySizes;
  MemorySizes sizes = kFloorMemorySizes;
  while (sizes.map_bits < kFullMemorySizes.map_bits &&
         fits({sizes.cache_bits, sizes.map_bits + 1}, limit_bytes)) {
    ++sizes.map_bits;
  }
  while (sizes.cache_bits < kFullMemorySizes.cache_bits &&
         fits({sizes.cache_bits + 1, sizes.map_bits}, limit_bytes)) {
    ++sizes.cache_bits;
  }
  return sizes;
}

void set_memory_limit(long long limit_bytes) { memory_limit = limit_bytes; }

void apply_memory_limit() {
  const MemorySizes sizes = memory_sizes_for(memory_limit);
  // The maps first: when both shrink, the cache's new table is asked for only after the
  // maps' memory is back with the system. Called even for the bound they have, so that a
  // map the system refused its room before tries again, as the cache does.
  best_move_memory.set_max_bits(sizes.map_bits);
  combo_cache_resize(sizes.cache_bits);
}

}  // namespace orin
