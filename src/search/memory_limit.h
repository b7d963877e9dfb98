// The engine's memory limit: the manager's figure (INFO max_memory, bytes, 0 for none)
// turned into the sizes of the two tables that grow with use, the combo cache and the
// best-move maps. Everything else the engine holds (code, the fixed tables, the stacks, the
// C++ heap) is counted as one fixed part. Owned by the thinking thread: the limit arrives
// with the turn's budgets and the tables are resized at the start of the turn, never
// during one. Invariant: with no limit, or one that both tables fit in at full size, the
// sizes are the engine's own, so play and every reported figure are unchanged.
#pragma once

#include <cstddef>

#include "search/best_move_memory.h"
#include "threat/combo_cache.h"

namespace orin {

struct MemorySizes {
  int cache_bits;  // combo cache slots per block, log 2
  int map_bits;    // best-move map bound, log 2
  bool operator==(const MemorySizes&) const = default;
};

constexpr MemorySizes kFullMemorySizes = {kComboCacheBits, BestMoveMemory::kDefaultMaxBits};
constexpr MemorySizes kFloorMemorySizes = {kComboCacheMinBits, BestMoveMemory::kMinBits};

// The fixed part, with room to spare: some 5 MiB resident on Linux after a 2 s search at
// the floor's sizes, leaving out the floor's tables. Some 3 MiB of it are the pages of the
// code and of the shared C and C++ libraries, 2 MiB the pages written of the fixed tables
// and the stacks. The fixed tables are 2.9 MiB of zeroed static storage, of which the
// shape tables take 1.6 MiB and the threat search's lists, one set for each ply, 1.0 MiB;
// a page of them becomes resident only once it is written.
constexpr std::size_t kFixedMemoryBytes = std::size_t{8} << 20;

// The most the engine can hold with these sizes: the fixed part, every page of the cache
// written and both maps at their peak.
constexpr std::size_t memory_peak_bytes(MemorySizes sizes) {
  return kFixedMemoryBytes + combo_cache_bytes(sizes.cache_bits) +
         BestMoveMemory::peak_bytes(sizes.map_bits);
}

// The largest sizes whose peak fits in `limit_bytes`. The cache, which decides no move,
// gives way first: the maps keep the largest bound that fits beside the smallest cache,
// and the cache takes what they leave. A limit of 0 or less is no limit; one below the
// floor's peak gives the floor.
MemorySizes memory_sizes_for(long long limit_bytes);

// The limit the next turn applies.
void set_memory_limit(long long limit_bytes);
// Resizes the tables when the limit in force asks for other sizes than they have, or when
// the system granted a table less than its size; a table that shrinks gives its memory back
// to the system. Called at the start of every turn.
void apply_memory_limit();

}  // namespace orin
