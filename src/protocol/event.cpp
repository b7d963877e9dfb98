#include "protocol/event.h"

#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace orin {

#ifdef _WIN32

namespace {

// The deepest searches need about 100 KiB of stack (the main search keeps some 3.5 KiB of
// candidates per ply over 20 plies; the threat search, 35 plies deep, keeps its lists off
// the stack). That fits the 1 MiB a Windows thread gets by default, but with little room
// for one more list per ply; a reservation costs only address space.
constexpr SIZE_T kThinkingStackBytes = 16 << 20;

[[noreturn]] void throw_last_error(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

struct ThreadStart {
  void (*body)();
};

DWORD WINAPI run_body(LPVOID start) {
  const ThreadStart copy = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  copy.body();
  return 0;
}

}  // namespace

struct Event::State {
  HANDLE handle;
};

Event::Event(Reset mode, bool signalled)
    : state_(new State{CreateEventW(nullptr, mode == Reset::kManual, signalled, nullptr)}) {
  if (state_->handle == nullptr) throw_last_error("CreateEventW");
}

Event::~Event() { CloseHandle(state_->handle); }

void Event::set() { SetEvent(state_->handle); }

void Event::reset() { ResetEvent(state_->handle); }

void Event::wait() { WaitForSingleObject(state_->handle, INFINITE); }

void start_thread(void (*body)()) {
  auto* start = new ThreadStart{body};
  const HANDLE thread = CreateThread(nullptr, kThinkingStackBytes, run_body, start,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    delete start;
    throw_last_error("CreateThread");
  }
  // Nobody joins the thread: it lives as long as the process.
  CloseHandle(thread);
}

bool stdin_is_console() {
  // A manager's pipe has no console mode; only a real console answers the query.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void use_binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

#else

struct Event::State {
  const bool auto_reset;
  bool signalled;
  std::mutex mutex;
  std::condition_variable signal;
};

Event::Event(Reset mode, bool signalled)
    : state_(new State{mode == Reset::kAuto, signalled, {}, {}}) {}

Event::~Event() = default;

void Event::set() {
  {
    std::lock_guard lock(state_->mutex);
    state_->signalled = true;
  }
  if (state_->auto_reset) {
    state_->signal.notify_one();
  } else {
    state_->signal.notify_all();
  }
}

void Event::reset() {
  std::lock_guard lock(state_->mutex);
  state_->signalled = false;
}

void Event::wait() {
  std::unique_lock lock(state_->mutex);
  state_->signal.wait(lock, [this] { return state_->signalled; });
  if (state_->auto_reset) state_->signalled = false;
}

// std::thread gives no say over the stack; the system's default (8 MiB on Linux) is
// ample for the deepest search.
void start_thread(void (*body)()) { std::thread(body).detach(); }

bool stdin_is_console() { return isatty(STDIN_FILENO) != 0; }

// POSIX streams never translate bytes.
void use_binary_stdio() {}

#endif

}  // namespace orin
