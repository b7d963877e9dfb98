// STUB: placeholder until this module is built; replace the whole file.
#include "threat/combo_cache.h"
namespace orin {
ComboCache combo_cache;
int combo_cache_slot(Key) { return 0; }
void combo_cache_probe(Key, int, bool, int) {}
void combo_cache_store(int, Key, bool, int) {}
}  // namespace orin
