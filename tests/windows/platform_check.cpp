// Checks of the Windows side of the platform layer, cross-built with mingw-w64 and run
// under wine by scripts/windows-test.sh (no GoogleTest build exists for that target). The
// protocol transcripts cover the layer as the engine uses it; these pin what they cannot
// see: the event semantics one by one, the thinking thread's stack and the raw stdout.
// Prints one line per failed check and "N passed, N failed" last; exits 1 on a failure.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "protocol/event.h"

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const char* what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::fprintf(stderr, "FAILED: %s\n", what);
  }
}

// Waits up to `ms` for `flag` to reach `value`.
bool becomes(const std::atomic<int>& flag, int value, int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (flag == value) return true;
    Sleep(5);
  }
  return flag == value;
}

// Shared with the threads below; they outlive each check, as the engine's thread does.
orin::Event* auto_event;
orin::Event* manual_event;
std::atomic<int> auto_wakes{0};
std::atomic<int> manual_wakes{0};

void wait_auto_forever() {
  for (;;) {
    auto_event->wait();
    ++auto_wakes;
  }
}

void wait_manual_once() {
  manual_event->wait();
  ++manual_wakes;
}

void auto_reset_lets_one_wait_through_per_set() {
  static orin::Event event(orin::Event::Reset::kAuto, false);
  auto_event = &event;
  orin::start_thread(wait_auto_forever);
  Sleep(50);
  check(auto_wakes == 0, "an auto-reset event created unsignalled lets no wait through");
  event.set();
  check(becomes(auto_wakes, 1, 2000), "a set wakes the waiter");
  Sleep(50);
  check(auto_wakes == 1, "one set lets exactly one wait through");
  event.set();
  check(becomes(auto_wakes, 2, 2000), "the next set lets the next wait through");
}

void manual_reset_stays_signalled_until_reset() {
  static orin::Event event(orin::Event::Reset::kManual, true);
  manual_event = &event;
  event.wait();
  event.wait();
  check(true, "a manual-reset event created signalled lets every wait through");
  event.reset();
  orin::start_thread(wait_manual_once);
  orin::start_thread(wait_manual_once);
  Sleep(50);
  check(manual_wakes == 0, "a reset event holds its waiters");
  event.set();
  check(becomes(manual_wakes, 2, 2000), "one set releases every waiter");
  event.wait();
  check(true, "the event stays signalled after the set");
}

// Far more stack than a Windows thread gets by default (1 MiB): without the large
// reservation the stack overflows and the whole process dies before its summary line.
std::atomic<int> deep_done{0};

[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return frame[0];
  return recurse(depth - 1) + frame[0];
}

void use_deep_stack() {
  recurse(8 * 256);  // 8 MiB of 4 KiB frames
  deep_done = 1;
}

void thinking_thread_has_a_large_stack() {
  orin::start_thread(use_deep_stack);
  check(becomes(deep_done, 1, 5000), "the thread survives 8 MiB of stack");
}

}  // namespace

int main(int argc, char** argv) {
  // Two single checks for the script, which looks at what a program alone cannot see:
  // "newline" writes a line through the binary streams, for the script to check the
  // bytes; "console" exits 0 only when standard input is a console, for the script to run
  // it in a terminal.
  if (argc > 1 && std::strcmp(argv[1], "newline") == 0) {
    orin::use_binary_stdio();
    std::fputs("line\n\xA1\xEF\n", stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "console") == 0) return orin::stdin_is_console() ? 0 : 3;
  auto_reset_lets_one_wait_through_per_set();
  manual_reset_stays_signalled_until_reset();
  thinking_thread_has_a_large_stack();
  check(!orin::stdin_is_console(), "a pipe on standard input is no console");
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  // The waiting threads never end; leave without joining them.
  ExitProcess(failed == 0 ? 0 : 1);
}
