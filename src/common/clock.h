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
// search that has just read its start compare against that very reading. For the thread
// that searches.
std::int64_t now_ms();
// A fresh reading that leaves node_clock_ms alone, for any thread: the main thread stamps
// with it the moment a command was read, from which the turn it asks for counts.
std::int64_t clock_ms();

// From now on every reading lies past the end of any budget started before, so the searches
// stop at their next read of the clock as they stop on a spent budget, with no check of
// their own at every node. For ending a turn at once: the engine is told to end.
void end_every_budget();
// The reading every clock gives once end_every_budget was called: far enough past any start
// that no budget is left, and far enough from the limit that a difference cannot overflow.
constexpr std::int64_t kEndOfBudgetsMs = std::int64_t{1} << 60;

// Calls of node_clock_ms per read of the clock. A reading repeated in between is never
// ahead of the clock, so a budget is never declared spent early; it is seen spent at most
// this many node checks late, that is at most the time between two reads, and half of it
// on average. The 256 checks between two reads take a median of 26 to 30 microseconds
// (the full benchmark, the combo suite, an engine's turns), 50 to 90 for the slowest one
// in a hundred: a tenth of the millisecond a budget is counted in. A few take 1 to 12 ms:
// one or two of the full benchmark's 24,487, and two of the some 7,500 of a fresh
// process's first turn, whose best-move maps grow onto fresh 2 MiB pages, each of which
// stops the search while the system backs it. The clock's cost is spread over as many
// checks: 30 ns native and some 110 ns under wine, where it is a system call. Reading it
// every 64 checks would add some 75,000 reads to the full benchmark's 25,000, 2 ms of its
// half second natively and 8 under wine.
constexpr int kNodeClockStride = 256;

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

// Counts `calls` calls of node_clock_ms at once, when none of them would read the clock: each
// would return the last reading. For a search that knows what that many node checks would
// find without making them. False, with nothing counted, when one of them would read.
inline bool skip_node_clock_calls(int calls) {
  if (detail::node_clock.calls_left <= calls) return false;
  detail::node_clock.calls_left -= calls;
  return true;
}

// The reading node_clock_ms last returned, without counting a call: never ahead of the
// clock, and at most kNodeClockStride node checks behind it.
inline std::int64_t last_node_clock_reading() { return detail::node_clock.last_reading; }

using ClockSource = std::int64_t (*)();
// Test-only: route every reading through `source`, which node_clock_ms consults on one
// call in `stride` (1: on every call, so a test counts each check as one read); nullptr
// restores the real clock and its stride, and budgets ended by end_every_budget.
void set_clock_source_for_test(ClockSource source, int stride = 1);

}  // namespace orin
