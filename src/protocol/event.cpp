#include "protocol/event.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace orin {

void Event::set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  if (auto_reset_) {
    signal_.notify_one();
  } else {
    signal_.notify_all();
  }
}

void Event::reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

void Event::wait() {
  std::unique_lock lock(mutex_);
  signal_.wait(lock, [this] { return signalled_; });
  if (auto_reset_) signalled_ = false;
}

void start_thread(void (*body)()) { std::thread(body).detach(); }

bool stdin_is_console() {
#ifdef _WIN32
  // A manager's pipe has no console mode; only a real console answers the query.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

}  // namespace orin
