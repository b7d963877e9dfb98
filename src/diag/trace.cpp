// STUB: placeholder until this module is built; replace the whole file.
#include "diag/trace.h"
namespace orin {
bool verbose = false;
void trace(const char*, ...) {}
void dump_marks(const MarkBoard&, int) {}
void dump_board(const Board&) {}
}  // namespace orin
