// STUB: placeholder until this module is built; replace the whole file.
#include "position/window_eval.h"
namespace orin {
int window_count[3][kMaxBoard][kMaxBoard][4];
int window_total = 0;
int window_score(int, int, int) { return 0; }
void reset_window_counts(int) {}
void apply_window_change(int, int, int, int, int) {}
}  // namespace orin
