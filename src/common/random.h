// The engine's pseudo-random generator: 15-bit draws (0..32767) from a linear
// congruential state, reseeded from the calendar time in whole seconds at every position
// load. Owned by the thinking thread. Tests and benchmarks pin the seed with
// fix_random_seed_for_test so that keys and tie-breaks repeat run after run.
#pragma once

#include <cstdint>
#include <optional>

namespace orin {

constexpr int kRandomMax = 32767;

// Seeds from the current time in whole seconds, or from the fixed test seed if one is set.
void seed_random_from_clock();
void seed_random(std::uint32_t seed);
int next_random();

// Test-only: every later seed_random_from_clock uses `seed`; nullopt restores the clock.
void fix_random_seed_for_test(std::optional<std::uint32_t> seed);

}  // namespace orin
