// The engine's small platform layer: the two thread events, the start of the thinking
// thread and the console test. Everything above this layer uses only these names, so a
// platform's own primitives can replace the portable ones here without any caller changing.
#pragma once

#include <condition_variable>
#include <mutex>

namespace orin {

// A signal one thread waits for and another raises. An auto-reset event lets exactly one
// wait through per set and falls back to not signalled; a manual-reset event stays
// signalled until reset, letting every wait through.
class Event {
 public:
  enum class Reset { kAuto, kManual };

  Event(Reset mode, bool signalled) : auto_reset_(mode == Reset::kAuto), signalled_(signalled) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // Blocks, without a time limit, until the event is signalled.
  void wait();

 private:
  const bool auto_reset_;
  bool signalled_;
  std::mutex mutex_;
  std::condition_variable signal_;
};

// Runs `body` on a new thread for the rest of the process's life.
void start_thread(void (*body)());

// True when standard input is an interactive terminal rather than a manager's pipe.
bool stdin_is_console();

}  // namespace orin
