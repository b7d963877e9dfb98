// Asks the processor to start loading the cache line at `address`, which the caller will read
// or write shortly: the large tables are read at random, and the wait for memory hides behind
// the work done meanwhile. A hint only; compilers without the builtin do nothing.
#pragma once

namespace orin {

inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace orin
