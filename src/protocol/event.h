// The engine's small platform layer: the two thread events, the start of the thinking
// thread, the console test and the byte-exact standard streams. On Windows these are the
// system's own events and thread; elsewhere standard C++ threads. Everything above this
// layer uses only these names and sees no platform type, so neither side of it changes
// when the other does.
#pragma once

#include <memory>

namespace orin {

// A signal one thread waits for and another raises. An auto-reset event lets exactly one
// wait through per set and falls back to not signalled; a manual-reset event stays
// signalled until reset, letting every wait through. Creating one that the system refuses
// throws std::system_error.
class Event {
 public:
  enum class Reset { kAuto, kManual };

  Event(Reset mode, bool signalled);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // Blocks, without a time limit, until the event is signalled.
  void wait();

 private:
  // The platform's handle, or the portable mutex, flag and condition; made once, here.
  struct State;
  std::unique_ptr<State> state_;
};

// Runs `body` on a new thread for the rest of the process's life. The thread's stack holds
// the deepest threat search, so it is made large where the platform lets us choose.
void start_thread(void (*body)());

// True when standard input is an interactive console rather than a manager's pipe.
bool stdin_is_console();

// Makes standard input and output pass bytes unchanged: "\n" goes out as one byte and no
// byte ends the input early. Windows' text mode would otherwise rewrite both.
void use_binary_stdio();

}  // namespace orin
