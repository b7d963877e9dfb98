/*
 * One shared state word drives each draw, so equal seeds replay equal sequences.
 */
#include "common/random.h"

#include <ctime>

namespace orin {

namespace {

std::uint32_t state = 1;
std::optional<std::uint32_t> fixed_seed;

}  // namespace

void seed_random(std::uint32_t seed) { state = seed; }

void seed_random_from_clock() {
  seed_random(fixed_seed ? *fixed_seed : static_cast<std::uint32_t>(std::time(nullptr)));
}

int next_random() {
  // Unsigned wraparound supplies the modulus 2^32; from state 1 the first draw is 2745024 >> 16 =
  // 41.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & kRandomMax);
}

void fix_random_seed_for_test(std::optional<std::uint32_t> seed) { fixed_seed = seed; }

}  // namespace orin
