// STUB: placeholder until this module is built; replace the whole file.
#include "protocol/command_loop.h"
#include <cstdlib>
namespace orin {
void run_engine() { std::exit(0); }
}  // namespace orin
