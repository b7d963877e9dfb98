// STUB: placeholder until this module is built; replace the whole file.
#include "search/pvs.h"
namespace orin {
SearchState search_state;
int pvs_search(int, int, int, int, int) { return 0; }
}  // namespace orin
