// STUB: placeholder until this module is built; replace the whole file.
#include "position/line_codes.h"
namespace orin {
LineCode line_code[3][kMaxBoard][kMaxBoard][4];
void compute_line_code(int, int, int, int) {}
void refresh_line_codes(int, int) {}
}  // namespace orin
