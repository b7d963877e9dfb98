#include "search/pvs.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "common/random.h"
#include "diag/trace.h"
#include "movegen/ordering.h"
#include "position/board.h"
#include "position/window_eval.h"
#include "search/best_move_memory.h"
#include "search/combo_presearch.h"
#include "search/node_memo.h"
#include "search/turn.h"

namespace orin {

SearchState search_state;

namespace {

// The remembered move goes first; the moves it passes keep their order behind it.
void bring_to_front(MoveList& list, Point move) {
  Point* const found = std::find(list.begin(), list.end(), move);
  if (found == list.end()) return;
  // Carried to the front by swaps rather than a rotate, which for a short list costs more
  // as a call of the C library's memmove than the few moves it makes.
  for (Point* at = found; at != list.begin(); --at) std::swap(at[-1], at[0]);
}

// An unsorted list's first move, put in front ahead of the sort: the remembered move if
// the list holds it, else the one the sort would put first. It is swapped there from the
// index returned, so that SortedAfterFirst can give the sort the list as it came.
int front_first_move(MoveList& list, int first_largest, std::optional<Point> remembered) {
  const Point* found = remembered ? std::find(list.begin(), list.end(), *remembered) : list.end();
  const int first_at = found != list.end() ? static_cast<int>(found - list.begin()) : first_largest;
  std::swap(list[0], list[first_at]);
  return first_at;
}

// The checks every call runs first, leaves included: false when the call must return 0
// at once.
inline bool enter_node(SearchState& state) {
  // Time check: the budget is spent only when strictly exceeded.
  if (node_clock_ms() - state.search_start > state.search_time) {
    state.stop_search = true;
    return false;
  }
  // An exhausted budget unwinds every open node with 0.
  if (state.stop_search) return false;
  // Count the node. (The position key is taken by the interior nodes, the only ones that
  // use it.)
  ++state.node_count;
  return true;
}

// Records the node's move for the next iteration, unless no next iteration will start: the
// turn driver starts none once last_iteration_start has passed, and the reading compared
// here is never ahead of the one the driver will take, so every record an iteration can
// read is made. Past that point the best-move maps stop growing: a turn's last and longest
// iteration backs no fresh pages for them, and no growth can stall the search near its
// deadline while the system zeroes a new table's pages.
inline void remember(const SearchState& state, Key key, Point move, int ply) {
  if (last_node_clock_reading() - state.search_start > last_iteration_start(state)) return;
  best_move_memory.record_later(key, move, ply);
}

// Leaf: score by the window total. It reads nothing else of the position, which lets a
// node whose children are leaves hand each of them the total its move would make instead
// of placing and lifting the stone.
inline int leaf_value(int total, int side, int root_side) {
  if (!enter_node(search_state)) return 0;
  return side == root_side ? total : -total;
}

// kLeafChildren: depth is 1, and the node's children are leaves. The two kinds of node are
// compiled apart, so that neither tests at every move what the depth decides once.
template <bool kLeafChildren>
int interior_value(int depth, int side, int root_side, int alpha, int beta, Point last_move);

// interior_value for a node at `depth` (at least 1).
inline int interior_value_at(int depth, int side, int root_side, int alpha, int beta,
                             Point last_move) {
  return depth == 1 ? interior_value<true>(depth, side, root_side, alpha, beta, last_move)
                    : interior_value<false>(depth, side, root_side, alpha, beta, last_move);
}

// The nodes that read and fill the node memo: those whose children are leaves and their
// parents, which make nine gathers in ten. Nodes higher up are few, and are met again mostly
// in the next iteration, where a remembered move goes first instead.
constexpr int kMemoDepth = 2;

// What a node whose children are leaves, searched with a null window, would find trying
// its moves in order, when its memo entry tells: that the first move cuts, or that no move
// does. In a null window no leaf is searched twice (a value strictly inside the window is
// impossible), so trying k moves counts k leaves, each of whose node checks returns the last
// reading when no clock read falls among them. Returns the node's value, with the leaves
// counted and the move recorded as trying them would have; nothing when the entry does not
// tell, or when a node check among the leaves' would read the clock. Kept out of line:
// inlined into interior_value it enlarged the frame every node sets up, and bench ran 8%
// slower.
[[gnu::noinline]] std::optional<int> settled_from_memo(SearchState& state,
                                                       const NodeMemoEntry& entry, int beta,
                                                       Key key, int ply) {
  if (entry.first_known && entry.first_value > beta) {
    if (!skip_node_clock_calls(1)) return std::nullopt;
    ++state.node_count;
    remember(state, key, entry.first_move(), ply);
    return entry.first_value;
  }
  if (entry.ties > 0 && entry.best_value <= beta) {
    if (!skip_node_clock_calls(entry.count)) return std::nullopt;
    state.node_count += entry.count;
    remember(state, key, entry.tie(static_cast<int>(next_random() % entry.ties)), ply);
    return entry.best_value;
  }
  return std::nullopt;
}

// What a node keeps beside its candidate list while it searches: its sort keys, the sort
// itself and the moves tied for best, one set for each remaining depth. A node uses the
// set of its own depth only, its children have each a smaller depth, and the set is done
// with when the node returns, so no two nodes in progress share one. Kept off the machine
// stack because a frame of more than a page makes a Windows build probe every page of it
// at every call (the system commits stack pages one at a time as they are touched), three
// extra memory touches a node; with only the candidate list in it the frame stays under a
// page.
struct NodeScratch {
  std::uint8_t keys[kMaxCells];
  SortedAfterFirst rest;  // once a second move is wanted, the sort, one row per move tried
  MoveList ties;
};
NodeScratch node_scratch[kMaxSearchDepth + 1];  // by remaining depth, from 1

// A node whose children are all leaves reads the marks only to gather its candidates, so
// the move that makes it leaves them as they are (set_cell_unmarked) and the node gathers
// with that move's marks added (see gather_five_free_ordered).
constexpr bool made_without_marks(int depth) { return depth == 1; }

// Places (value 1 or 2) or lifts (0) the move that makes a child at child_depth.
inline void make_for_child(Point move, int value, int child_depth) {
  if (made_without_marks(child_depth))
    set_cell_unmarked(move.x, move.y, value);
  else
    set_cell(move.x, move.y, value);
}

inline int child_value(int depth, int side, int root_side, int alpha, int beta) {
  return depth == 0 ? leaf_value(window_total, side, root_side)
                    : interior_value_at(depth, side, root_side, alpha, beta, kNoMove);
}

// A node at depth >= 1, reached by last_move (kNoMove at the root). Kept apart from the
// leaves so that they do not pay for this frame's candidate list.
template <bool kLeafChildren>
int interior_value(int depth, int side, int root_side, int alpha, int beta, Point last_move) {
  assert(kLeafChildren == (depth == 1));
  SearchState& state = search_state;
  if (!enter_node(state)) return 0;
  const Key key = position.hash;
  // The previous iteration went two plies less deep, so it recorded nothing at the last
  // two plies of this one: nine nodes in ten skip the lookup and its prefetch.
  const int ply = state.iteration_depth - depth;
  const bool may_be_remembered = best_move_memory.may_hold(ply);
  // A node's lookup slot was asked for by its parent before the move that made it (below),
  // which leaves the memory more time to answer; only the root asks for its own.
  if (ply == 0 && may_be_remembered) best_move_memory.prefetch_lookup(key);

  // A five to make wins outright, with nothing to search or remember. Ordering would find
  // it among the candidates; the four windows tell at once whether there is one.
  if (has_five_point(side)) return kWin;

  // A five point of the opponent must be blocked. Ordering would cut the candidates to
  // the first five-block among them, which is the first five point in candidate order, so
  // neither the candidates nor their keys are needed.
  const int opponent = opponent_of(side);
  const Point block =
      four_windows[opponent] > 0 ? first_five_point(opponent, last_move) : kNoMove;
  const bool must_block = !(block == kNoMove);

  // Candidates. None at all means no empty cell is left next to a stone, so the board
  // is full: a draw. Nothing is recorded, there being no move to remember.
  const bool marks_lack_last_move = kLeafChildren && !(last_move == kNoMove);
  MoveList list;
  NodeScratch& scratch = node_scratch[depth];
  std::uint8_t* const keys = scratch.keys;
  int first_largest = 0;
  Ordering ordering = Ordering::kCut;
  const Point gathered_after = marks_lack_last_move ? last_move : kNoMove;

  // Try the previous iteration's choice first. Half the nodes cut on their first move, so
  // the sort waits until a second move is wanted.
  const std::optional<Point> remembered =
      may_be_remembered ? best_move_memory.lookup(key) : std::nullopt;

  // The node memo stands in for the gather while only the first move is tried, which is
  // then the ordering's own first: at nodes low in the tree with no remembered move. A node
  // met again lists its moves only once a second one is wanted; until then `list` is empty.
  NodeMemoEntry* const memo = !must_block && depth <= kMemoDepth && ply != 0 && !remembered
                                  ? &node_memo_slot(key)
                                  : nullptr;
  const bool listed = memo == nullptr || !node_memo_holds(*memo, key, side, root_side);
  Point first_move;
  int count;
  if (must_block) {
    list.push_back(block);
  } else if (listed) {
    // Gathered and ordered in one pass. No move makes a five or blocks one here, which
    // spares ordering the search for them.
    ordering = gather_five_free_ordered(list, gathered_after, opponent, side, keys, first_largest);
    if (list.count == 0) return 0;
  } else {
    if (kLeafChildren && beta - alpha == 1) {
      if (const std::optional<int> value = settled_from_memo(state, *memo, beta, key, ply))
        return *value;
    }
    ordering = static_cast<Ordering>(memo->ordering);
    first_move = memo->first_move();
    count = memo->count;
  }
  const bool sort_pending = ordering == Ordering::kUnsorted;

  int first_at = 0;
  if (listed) {
    if (sort_pending) {
      first_at = front_first_move(list, first_largest, remembered);
    } else if (remembered) {
      bring_to_front(list, *remembered);
    }
    first_move = list[0];
    count = list.count;
    // With no remembered move, the list's front is the ordering's own first move.
    if (memo != nullptr)
      node_memo_learn_order(*memo, key, side, root_side, first_move, count, ordering);
  }
  // What a node whose children are leaves learns of its moves' values, for the next time.
  const bool learns_values = kLeafChildren && memo != nullptr;

  const bool at_root = depth == state.iteration_depth;
  // A leaf reads only the window total, so for leaf children nothing is placed: each is
  // handed the total its move would make, and the position stays untouched.
  constexpr bool full_make = !kLeafChildren;
  // best starts at the lowest value a move can score, so a node whose every move loses
  // still has ties to draw from.
  int best = -kWin;
  MoveList& ties = scratch.ties;
  ties.clear();

  // Moves in order: the first with the full window, the rest first with a null window
  // around alpha, which only tells whether a move beats alpha. A move whose null-window
  // value lies strictly between alpha and beta is searched again with the full window for
  // its exact value; at or below alpha it is no better than a move already searched, and
  // at or above beta its lower bound already says all the node needs.
  SortedAfterFirst& rest = scratch.rest;
  for (int i = 0; i < count; ++i) {
    if (i == 1) {
      if (!listed) {
        // The same list and order as when the memo learned them: the candidates and their
        // keys depend on the stones alone.
        gather_five_free_ordered(list, gathered_after, opponent, side, keys, first_largest);
        if (sort_pending) first_at = front_first_move(list, first_largest, std::nullopt);
        assert(list.count == count && list[0] == first_move);
      }
      if (sort_pending) rest.start(list, keys, first_at);
    }
    const Point move = i == 0 ? first_move : sort_pending ? rest.next() : list[i];
    int leaf_total = 0;
    WindowsBefore windows_before;
    if (full_make) {
      const Key child_key = key ^ position.zobrist[side][move.x][move.y];
      if (best_move_memory.may_hold(ply + 1)) best_move_memory.prefetch_lookup(child_key);
      if (depth - 1 <= kMemoDepth) node_memo_prefetch(child_key);
      windows_before = save_windows(move.x, move.y);
      apply_window_change(move.x, move.y, side, 0, root_side);
      make_for_child(move, side, depth - 1);
    } else {
      leaf_total = window_total_after(move.x, move.y, side, root_side);
    }
    auto child = [&](int child_alpha, int child_beta) {
      return full_make
                 ? interior_value_at(depth - 1, opponent, root_side, child_alpha, child_beta, move)
                 : leaf_value(leaf_total, opponent, root_side);
    };
    int value;
    if (at_root && loseset.test(move.x, move.y)) {
      value = -kWin;
    } else if (i == 0) {
      value = -child(-beta, -alpha);
    } else {
      value = -child(-alpha - 1, -alpha);
      if (alpha < value && value < beta) value = -child(-beta, -alpha);
    }
    if (full_make) {
      restore_windows(move.x, move.y, windows_before);
      make_for_child(move, 0, depth - 1);
    }

    // A value found once the budget ran out is no value: the memo learns none.
    if (learns_values && i == 0 && !state.stop_search) node_memo_learn_first_value(*memo, value);
    if (value >= best) {
      if (value > best) ties.clear();
      ties.push_back(move);
      best = value;
      if (value > alpha) {
        alpha = value;
        if (value > beta) {  // fail-soft cut
          remember(state, key, move, ply);
          return value;
        }
      }
    }

    if (at_root) {
      if (verbose)
        trace("(%d, %d) value: %d count: %lld time: %lld ms \n", move.x, move.y, value,
              static_cast<long long>(state.node_count),
              static_cast<long long>(now_ms() - state.search_start));
      if (value == kWin) {
        state.best_root_move = move;
        return kWin;
      }
      if (value == -kWin && !loseset.test(move.x, move.y)) loseset.set(move.x, move.y);
    }
  }

  // Draw among the moves that reached the best value. A move enters the ties only when
  // its value is at least -kWin, and a window total beyond kWin in magnitude is out of
  // reach on a real board; should one ever leave the ties empty, the first ordered move
  // stands in.
  if (ties.empty()) ties.push_back(first_move);
  if (learns_values && !state.stop_search) node_memo_learn_best(*memo, best, ties);
  const Point chosen = ties[next_random() % ties.count];
  if (at_root) state.best_root_move = chosen;
  remember(state, key, chosen, ply);
  return best;
}

}  // namespace

int pvs_search(int depth, int side, int root_side, int alpha, int beta) {
  assert(depth <= kMaxSearchDepth);  // each remaining depth has one scratch set
  const int value = child_value(depth, side, root_side, alpha, beta);
  // The records still waiting are carried out before the search returns: outside a search
  // the queue is empty, and a map grows, when it must, within the turn whose records
  // filled it.
  best_move_memory.flush_records();
  return value;
}

}  // namespace orin
