#include "common/clock.h"

#include <chrono>

namespace orin {

namespace {

ClockSource test_source = nullptr;

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t now_ms() { return test_source ? test_source() : wall_clock_ms(); }

void set_clock_source_for_test(ClockSource source) { test_source = source; }

}  // namespace orin
