#include "threat/combo_search.h"

#include <new>

#include "common/clock.h"
#include "movegen/candidates.h"
#include "position/board.h"
#include "threat/classify.h"
#include "threat/combo_cache.h"

namespace orin {

ComboState combo_state;

namespace {

// The threat lists of the nodes on the current path, one per depth: a node's lists are
// about 16 KiB, too much for every frame of a recursion 35 plies deep. Depth falls by one
// at every ply, so no two live nodes share an entry. Deeper searches than this keep
// their lists on the stack.
constexpr int kPooledDepths = 64;
alignas(ThreatLists) unsigned char node_threats[kPooledDepths][sizeof(ThreatLists)];

bool is_move(Point p) { return !(p == kNoMove); }

// combo_search without the cache's flush, for the recursion.
bool search_node(int to_move, int attacker, int depth, bool fours_only, Point last_move,
                 Point prev_move);

// The threat search never reads the window evaluation, and it lifts every stone it
// places, so it leaves the window counts alone: a place and its lift would change them
// by amounts that cancel exactly. They lag the board while it runs and match it again
// when it returns.
void play(Point m, int side) { set_cell(m.x, m.y, side); }

void take_back(Point m) { set_cell(m.x, m.y, 0); }

// The lists are filled only as far as attacker_node, defender_node and expand read them;
// ThreatNode states what that is, and any new read of the lists must be added there too.
ThreatNode node_kind(int to_move, int attacker, bool fours_only) {
  if (to_move == attacker) {
    return fours_only ? ThreatNode::attacker_fours_only : ThreatNode::attacker;
  }
  return fours_only ? ThreatNode::defender_fours_only : ThreatNode::defender;
}

// Kept out of line so that the candidate lists live only while the node classifies,
// not in every frame of the recursion. An attacker's candidates around the reply and
// around its own previous move are classified as one list, the cells that both hold
// counted once, with no marks to set and clear.
[[gnu::noinline]] ThreatLists classify_node(int to_move, int attacker, bool fours_only,
                                            Point last_move, Point prev_move) {
  const ThreatNode kind = node_kind(to_move, attacker, fours_only);
  // Deep in the tree only the cells around the last moves matter: a defender answers the
  // attacker's last threat, an attacker builds on its own last move or on the reply.
  if (!is_move(last_move) || !is_move(prev_move)) {
    return classify_threats(to_move, gather_candidates(), kind);
  }
  return classify_local_threats(to_move, last_move, to_move == attacker ? prev_move : kNoMove,
                                kind);
}

void store_node(int depth, bool fours_only, int attacker) {
  combo_cache_store_later(depth, position.hash, fours_only, attacker);
}

// What every node does first: the time check and the node count. False when the budget
// is spent, and the node gives up without probing or storing (every later node does the
// same).
bool start_node() {
  if (combo_budget_spent()) {
    combo_state.result.timed_out = 1;
    return false;
  }
  ++combo_state.nodes;
  return true;
}

// A node out of plies: counted, probed and done.
void visit_leaf(Key hash, int attacker, bool fours_only) {
  if (!start_node()) return;
  combo_cache_probe_later(hash, attacker, fours_only, 0);
  ++combo_state.result.leaves;
}

// The child's verdict after `side` plays m. A child at depth 0 is a leaf, which needs
// only the child's hash, so a leaf is visited without playing the stone: the
// position and everything the leaf reports are the same either way. Inlined into the loops
// over the moves, which spares a call's register saves for every child.
[[gnu::always_inline]] inline bool child_wins(Point m, int side, int attacker, int child_depth,
                                              bool fours_only, Point last_move) {
  const Key child_hash = position.hash ^ position.zobrist[side][m.x][m.y];
  if (child_depth == 0) {
    visit_leaf(child_hash, attacker, fours_only);
    return false;
  }
  combo_cache_prefetch(child_hash, attacker, fours_only);
  play(m, side);
  const bool won = search_node(opponent_of(side), attacker, child_depth, fours_only, m, last_move);
  take_back(m);
  return won;
}

// Against an open three of the defender the attacker's own threes are too slow: from an
// attacker that stops one down, only fours count.
bool attacker_plays_fours_only(const ThreatLists& threats, bool fours_only) {
  return fours_only || !threats.block_threes.empty();
}

void prefetch_children(const MoveList& moves, int side, int attacker, bool fours_only) {
  for (const Point m : moves) {
    combo_cache_prefetch(position.hash ^ position.zobrist[side][m.x][m.y], attacker, fours_only);
  }
}

// Starts loading the cache entries a node's first children will probe, before the node
// probes its own, so that they arrive while it waits for it. One ply from the end the
// children are leaves, probed one after the other with nothing in between: all of them are
// asked for. Higher up only the first, whose search begins at once; the later ones are
// asked for by child_wins as each is played. The lists are those expand tries, in its
// order: a five tries nothing, a five point only its block.
void prefetch_first_children(const ThreatLists& threats, int to_move, int attacker, int depth,
                             bool fours_only) {
  if (!threats.fives.empty()) return;
  const bool attacking = to_move == attacker;
  const bool child_fours_only =
      attacking ? attacker_plays_fours_only(threats, fours_only) : fours_only;
  const MoveList& first_list = !threats.block_fives.empty() ? threats.block_fives
                               : attacking                  ? threats.fours
                                                            : threats.block_threes;
  if (!attacking && threats.block_fives.empty() && fours_only) return;
  if (depth == 1) {
    prefetch_children(first_list, to_move, attacker, child_fours_only);
    if (attacking && threats.block_fives.empty() && !child_fours_only)
      prefetch_children(threats.threes, to_move, attacker, child_fours_only);
    return;
  }
  if (!first_list.empty()) {
    const Point m = first_list[0];
    combo_cache_prefetch(position.hash ^ position.zobrist[to_move][m.x][m.y], attacker,
                         child_fours_only);
  }
}

bool attacker_node(const ThreatLists& threats, int attacker, int depth, bool fours_only,
                   Point last_move) {
  ComboResult& result = combo_state.result;
  const bool at_root = depth == combo_state.root_depth;
  // A five ends the search.
  if (!threats.fives.empty()) {
    if (at_root) {
      result.x = threats.fives[0].x;
      result.y = threats.fives[0].y;
      result.found = 1;
    }
    store_node(depth, fours_only, attacker);
    return true;
  }
  // A defender's five point must be blocked, and one block is all there is to try;
  // otherwise every four, then (with threes allowed) every open three.
  auto try_move = [&](Point m) {
    const bool won = child_wins(m, attacker, attacker, depth - 1, fours_only, last_move);
    if (won && at_root) {
      result.x = m.x;
      result.y = m.y;
      result.found = 1;
    }
    return won;
  };
  bool won = false;
  if (!threats.block_fives.empty()) {
    won = try_move(threats.block_fives[0]);
  } else {
    for (int i = 0; i < threats.fours.count && !won; ++i) won = try_move(threats.fours[i]);
    if (!fours_only) {
      for (int i = 0; i < threats.threes.count && !won; ++i) won = try_move(threats.threes[i]);
    }
  }
  store_node(depth, fours_only, attacker);
  return won;
}

bool defender_node(const ThreatLists& threats, int defender, int attacker, int depth,
                   bool fours_only, Point last_move) {
  // The defender's own five beats any threat.
  if (!threats.fives.empty()) {
    store_node(depth, fours_only, attacker);
    return false;
  }
  // The attack wins only if every reply loses: one block of a five point, or, against
  // an open three, each cell that stops it and each counter-four.
  auto reply_loses = [&](Point m) {
    return child_wins(m, defender, attacker, depth - 1, fours_only, last_move);
  };
  bool refuted = false;
  if (!threats.block_fives.empty()) {
    refuted = !reply_loses(threats.block_fives[0]);
  } else if (!fours_only && !threats.block_threes.empty()) {
    for (int i = 0; i < threats.block_threes.count && !refuted; ++i) {
      refuted = !reply_loses(threats.block_threes[i]);
    }
    for (int i = 0; i < threats.fours.count && !refuted; ++i) {
      refuted = !reply_loses(threats.fours[i]);
    }
  } else {
    // The attacker's last move forced nothing: no win.
    refuted = true;
  }
  store_node(depth, fours_only, attacker);
  return !refuted;
}

bool expand(const ThreatLists& threats, int to_move, int attacker, int depth, bool fours_only,
            Point last_move) {
  if (to_move != attacker) {
    return defender_node(threats, to_move, attacker, depth, fours_only, last_move);
  }
  return attacker_node(threats, attacker, depth, attacker_plays_fours_only(threats, fours_only),
                       last_move);
}

// A node deeper than the pool keeps its lists in a frame of its own, so that the
// recursion's other frames stay small.
[[gnu::noinline]] bool expand_on_stack(Key hash, int to_move, int attacker, int depth,
                                       bool fours_only, Point last_move, Point prev_move) {
  const ThreatLists threats = classify_node(to_move, attacker, fours_only, last_move, prev_move);
  prefetch_first_children(threats, to_move, attacker, depth, fours_only);
  combo_cache_probe_later(hash, attacker, fours_only, depth);
  return expand(threats, to_move, attacker, depth, fours_only, last_move);
}

bool search_node(int to_move, int attacker, int depth, bool fours_only, Point last_move,
                 Point prev_move) {
  const Key hash = position.hash;
  if (depth == 0) {
    visit_leaf(hash, attacker, fours_only);
    return false;
  }
  if (!start_node()) return false;
  // The cache probe only counts, and nothing is stored before this node's children are
  // searched, so it waits until the node is classified: the entry the parent asked the
  // memory for has had that much longer to arrive.
  if (depth >= kPooledDepths) {
    return expand_on_stack(hash, to_move, attacker, depth, fours_only, last_move, prev_move);
  }
  ThreatLists* threats = new (node_threats[depth])
      ThreatLists(classify_node(to_move, attacker, fours_only, last_move, prev_move));
  prefetch_first_children(*threats, to_move, attacker, depth, fours_only);
  combo_cache_probe_later(hash, attacker, fours_only, depth);
  const bool won = expand(*threats, to_move, attacker, depth, fours_only, last_move);
  threats->~ThreatLists();
  return won;
}

}  // namespace

bool combo_search(int to_move, int attacker, int depth, bool fours_only, Point last_move,
                  Point prev_move) {
  const bool won = search_node(to_move, attacker, depth, fours_only, last_move, prev_move);
  // The cache's counters are read only between searches.
  combo_cache_flush();
  return won;
}

ComboResult find_combo(int side, int level, std::int64_t start_ms, std::int64_t budget_ms) {
  ComboResult& result = combo_state.result;
  // An odd depth leaves the last ply, depth 1, to the attacker.
  const int depth = level % 2 != 0 ? level : level + 1;
  // A fresh budget and pass state; x and y stay as the last win left them.
  result.timed_out = 0;
  result.by_fours = 0;
  combo_state.start_ms = start_ms;
  combo_state.budget_ms = budget_ms;
  combo_state.root_depth = depth;
  result.found = 0;
  result.leaves = 0;
  // First pass: the side's win by continuous fours.
  combo_search(side, side, depth, true, kNoMove, kNoMove);
  if (result.found) {
    result.by_fours = 1;
    return result;
  }
  // Second pass: does the opponent, as if to move, win by fours? Then the side's threes
  // are too slow and the third pass is not run. Its win is no move for the side.
  result.timed_out = 0;
  result.by_fours = 0;
  result.found = 0;
  result.leaves = 0;
  combo_search(opponent_of(side), opponent_of(side), depth, true, kNoMove, kNoMove);
  const bool opponent_wins = result.found != 0;
  result.found = 0;
  // Third pass: the side's win by fours and open threes.
  if (!opponent_wins) {
    result.timed_out = 0;
    result.by_fours = 0;
    result.leaves = 0;
    combo_search(side, side, depth, false, kNoMove, kNoMove);
  }
  return result;
}

}  // namespace orin
