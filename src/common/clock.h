// The clock of every time budget, in milliseconds from an arbitrary origin that never
// steps. A budget is spent when now_ms() - start is strictly greater than the budget.
// Tests can replace the source so that time rules are checked without sleeping.
#pragma once

#include <cstdint>

namespace orin {

std::int64_t now_ms();

using ClockSource = std::int64_t (*)();
// Test-only: route now_ms through `source`; nullptr restores the real clock.
void set_clock_source_for_test(ClockSource source);

}  // namespace orin
