// The clock of every time budget, in milliseconds from an arbitrary origin that never
// steps. A budget is spent when a reading minus the start is strictly greater than the
// budget. The searches check their budget at every node, many times a millisecond, through
// node_clock_ms, which reads the real clock on one call in kNodeClockStride only. Its
// memory of the last reading belongs to the thread that searches.
// Tests can replace the source so that time rules are checked without sleeping.
#pragma once

#include <cstdint>

namespace orin {

// A fresh reading; it also restarts node_clock_ms's count, so the first node checks of a
// search that has just read its start compare against that very reading.
std::int64_t now_ms();

// Calls of node_clock_ms per read of the clock. A reading repeated in between is never
// ahead of the clock, so a budget is never declared spent early; it is seen spent at most
// this many node checks late, that is at most the time between two reads, and half of it
// on average. Over the benchmark suite the 64 checks between two reads took a median of
// 10 microseconds in the main search and 12 in the combo search (some 0.15 to 0.2
// microseconds a check), 46 and 330 microseconds for the slowest one in a hundred: well
// under a millisecond. The clock's cost (30 ns native, over 100 ns under wine, where every
// read is a call into the server) is spread over as many checks.
constexpr int kNodeClockStride = 64;

namespace detail {
// node_clock_ms's memory: the last reading and the calls left before the next one. It sits
// in the header so that the check, run at every node of both searches, is inlined there.
struct NodeClock {
  std::int64_t last_reading = 0;
  int calls_left = 0;
  int stride = kNodeClockStride;
};
extern NodeClock node_clock;
}  // namespace detail

// The clock for per-node budget checks: the last reading, refreshed on every
// kNodeClockStride-th call.
inline std::int64_t node_clock_ms() {
  if (--detail::node_clock.calls_left > 0) [[likely]]
    return detail::node_clock.last_reading;
  return now_ms();
}

// The reading node_clock_ms last returned, without counting a call: never ahead of the
// clock, and at most kNodeClockStride node checks behind it.
inline std::int64_t last_node_clock_reading() { return detail::node_clock.last_reading; }

using ClockSource = std::int64_t (*)();
// Test-only: route every reading through `source`, which node_clock_ms consults on one
// call in `stride` (1: on every call, so a test counts each check as one read); nullptr
// restores the real clock and its stride.
void set_clock_source_for_test(ClockSource source, int stride = 1);

}  // namespace orin
