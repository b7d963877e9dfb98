// Best-move memory: the move each position chose in the previous deepening iteration, so
// the next iteration tries it first. Two maps keyed by position hash: `current` takes this
// iteration's records, `previous` is only read. Owned by the thinking thread.
#pragma once

#include <optional>
#include <unordered_map>

#include "common/types.h"

namespace orin {

class BestMoveMemory {
 public:
  std::optional<Point> lookup(Key key) const;  // from `previous`
  void record(Key key, Point move);            // into `current`, overwriting
  void begin_iteration();                      // previous := current; current := empty
  void reset();                                // both empty

 private:
  std::unordered_map<Key, Point> previous_;
  std::unordered_map<Key, Point> current_;
};

extern BestMoveMemory best_move_memory;

}  // namespace orin
