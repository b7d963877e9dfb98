// The main thread's half of the conversation with the manager: start-up, then one command
// line at a time. Owns the manager's board and the time settings.
#pragma once

namespace orin {

// Start-up and the command loop; ends the process on END or at the end of input.
[[noreturn]] void run_engine();

}  // namespace orin
