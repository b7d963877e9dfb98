// STUB: placeholder until this module is built; replace the whole file.
#include "threat/combo_search.h"
namespace orin {
ComboState combo_state;
bool combo_budget_spent() { return true; }
ComboResult find_combo(int, int, std::int64_t, std::int64_t) { return {}; }
bool combo_search(int, int, int, bool, Point, Point) { return false; }
}  // namespace orin
