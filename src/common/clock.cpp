#include "common/clock.h"

#include <atomic>
#include <chrono>

namespace orin {

namespace {

ClockSource test_source = nullptr;
// Raised by one thread and read by another at its next reading.
std::atomic<bool> budgets_ended{false};

// Budgets are differences of two readings, so the clock need not tell the time of day;
// it must not step. A wall clock set back by the system during a turn would let the search
// run past the manager's limit, and one set forward would cut it to nothing.
std::int64_t steady_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace detail {
NodeClock node_clock;
}  // namespace detail

using detail::node_clock;

std::int64_t clock_ms() {
  if (budgets_ended.load(std::memory_order_relaxed)) return kEndOfBudgetsMs;
  return test_source ? test_source() : steady_clock_ms();
}

std::int64_t now_ms() {
  node_clock.last_reading = clock_ms();
  node_clock.calls_left = node_clock.stride;
  return node_clock.last_reading;
}

void end_every_budget() { budgets_ended.store(true, std::memory_order_relaxed); }

void set_clock_source_for_test(ClockSource source, int stride) {
  test_source = source;
  node_clock.stride = source ? stride : kNodeClockStride;
  node_clock.calls_left = 0;
  if (source == nullptr) budgets_ended.store(false, std::memory_order_relaxed);
}

}  // namespace orin
