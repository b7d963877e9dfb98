// STUB: placeholder until this module is built; replace the whole file.
#include "position/shape_tables.h"
namespace orin {
ShapeTables shape_tables;
void build_shape_tables() {}
void analyse_code(const int*) {}
ShapeTableCounts count_shape_tables() { return {}; }
}  // namespace orin
