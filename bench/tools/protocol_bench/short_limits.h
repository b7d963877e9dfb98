// Reply times at short turn limits, as a strict manager sees them: each run starts a fresh
// engine (so the first reply also pays for the one-off tables), sends the busy 20x20
// position by BOARD and then a few TURNs, and times every reply from just before the last
// byte of the command to just after the move line. Some runs change INFO max_memory
// before a move, which makes the engine resize its tables inside that move's time.
#pragma once

#include <string>

namespace orin::protocol_bench {

// One run of every case at every one of its limits, each reply printed beside its limit;
// true when every reply was within.
bool short_limit_replies(const std::string& path);

// `rounds` runs of every case at every limit, then how many replies were more than 2, 5
// and 20 ms late; true when every reply was within its limit.
bool short_limit_stress(const std::string& path, int rounds);

}  // namespace orin::protocol_bench
