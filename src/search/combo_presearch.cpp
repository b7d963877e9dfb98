// STUB: placeholder until this module is built; replace the whole file.
#include "search/combo_presearch.h"
namespace orin {
MarkBoard loseset;
int combo_time = 10000;
PresearchOutcome combo_presearch(int, const MoveList&, SearchResult&) { return {}; }
}  // namespace orin
