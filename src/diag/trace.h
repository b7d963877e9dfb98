// Verbose trace and board display, behind the `verbose` switch, which is off and which no
// protocol command turns on. Callers test `verbose`; the routines themselves do not.
// They write to the same buffered standard output as the protocol replies.
#pragma once

#include "common/types.h"

namespace orin {

extern bool verbose;

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void trace(const char* format, ...);

void dump_marks(const MarkBoard& marks, int width, int height);
void dump_board(const Board& board);

}  // namespace orin
