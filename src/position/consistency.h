// A from-scratch audit of the incremental position state: hash, every line code, every
// window count and the window total (for `perspective`). Used by debug assertions and by
// the stress tests; slow by design.
#pragma once

namespace orin {

bool position_is_consistent(int perspective);

}  // namespace orin
