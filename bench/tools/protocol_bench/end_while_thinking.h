// How fast the engine leaves when told to in the middle of a long turn: a manager that
// ends a game (or is closed) waits only briefly before it kills a brain, so END and the end
// of input must end the process at once, with status 0, thinking or not.
#pragma once

#include <string>

namespace orin::protocol_bench {

// Each way of ending tried on a fresh engine 1.5 s into a 60 s turn on the busy board,
// printed with the time to exit, the exit status and whether a move line came first;
// true when every one exited within the limit with status 0.
bool end_while_thinking(const std::string& path);

}  // namespace orin::protocol_bench
