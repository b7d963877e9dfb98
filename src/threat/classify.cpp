#include "threat/classify.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "movegen/candidates.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

namespace {

// What a cell goes into depends on the cell alone, so a cell met again in one call adds
// nothing and is skipped whole. A cell counts as seen in this call when its stamp equals
// the call's generation, which spares clearing the board after every call. Only cells
// that qualify for some list are stamped: a cell that qualifies for none adds nothing
// however often it is met.
std::uint32_t seen_in_call[kMaxCells];  // by cell_index
std::uint32_t generation = 0;

// The result bits reuse the shape-flag bits of the four plain tables; kShapeThreeDefence
// stands for a three actually stopped, the far cells taken into account.
constexpr unsigned kPlainThreats = kShapeFive | kShapeFour | kShapeBlockFive | kShapeOpenThree;
constexpr unsigned kAllLists = kPlainThreats | kShapeThreeDefence;

// Which lists a caller still reads, as their result bits. A list's bit is dropped once
// the caller has all it will read of it, and from then on a cell is tested and written
// only for the bits left. A cell a call skips because none of its bits is wanted any more
// would also be skipped when met again, since bits are only ever dropped; so each list
// holds the cells of the full list up to the moment its bit went, in the same order: a
// leading part of the full list, and all of it if its bit stayed. With no bit left the
// remaining cells are not looked at, which leaves every list a leading part as well.
struct ReadPlan {
  unsigned wanted;               // the lists read at all
  unsigned after_five;           // the lists still read once the first five is in
  unsigned after_block_five;     // the lists still read once the first five-block is in
  unsigned after_three_stopped;  // the lists still read once the first three-stop is in
};

// What each kind of threat-search node reads (see ThreatNode). Whether some three is
// stopped decides an attacker's mode, which its cache entry is stored under even when it
// has a five and which the one block of a five-block is searched in; once a three is
// stopped the attacker plays fours only, so its threes are not read.
constexpr ReadPlan read_plan(ThreatNode node) {
  constexpr unsigned kThreesGone = kAllLists & ~(kShapeThreeDefence | kShapeOpenThree);
  switch (node) {
    case ThreatNode::attacker:
      return {kAllLists, kShapeThreeDefence, kShapeFive | kShapeThreeDefence, kThreesGone};
    case ThreatNode::attacker_fours_only:
      return {kShapeFive | kShapeBlockFive | kShapeFour, 0, kShapeFive, kAllLists};
    case ThreatNode::defender:
      return {kShapeFive | kShapeBlockFive | kShapeFour | kShapeThreeDefence, 0, kShapeFive,
              kAllLists};
    case ThreatNode::defender_fours_only:
      return {kShapeFive | kShapeBlockFive, 0, kShapeFive, kAllLists};
  }
  return {kAllLists, kAllLists, kAllLists, kAllLists};
}

// stops_some_three kept out of line, in this file: threats_at, inlined into the test of
// every cell, seldom asks about a three, and what the call would keep live, or a call into
// another file whose registers the compiler cannot see, would crowd the registers of every
// test.
[[gnu::noinline]] bool stops_some_three_out_of_line(const LineCode* codes, int side) {
  return stops_some_three(codes, side);
}

// One packed flag byte per direction answers the four plain tables at once; the far
// cells are read only on a line where some three could be stopped, and only while the
// caller still wants three-stops. The result holds only the wanted lists' bits. `codes`
// are the cell's four line codes, within all_line_codes().
[[gnu::always_inline]] inline unsigned threats_at(const LineCode* codes, int side,
                                                  unsigned wanted) {
  const std::uint8_t* flags = shape_tables.flags[side - 1];
  const unsigned any =
      (flags[codes[0]] | flags[codes[1]] | flags[codes[2]] | flags[codes[3]]) & wanted;
  unsigned found = any & kPlainThreats;
  if ((any & kShapeThreeDefence) && stops_some_three_out_of_line(codes, side))
    found |= kShapeThreeDefence;
  return found;
}

// Fills the five lists of one call. Every list has room for all the cells it can be
// offered, so a qualifying cell is written without a capacity test. With `kOnceEach` the
// caller offers no cell twice, and the cells' seen stamps are neither read nor set.
template <ReadPlan kPlan, bool kOnceEach = false>
class Collector {
 public:
  Collector(ThreatLists& lists, int side, int most) : side_(side) {
    // Only a list longer than the inline storage needs more room; the lists are written
    // through their storage as it stands after that.
    if (most > MoveList::kInlineCapacity) {
      lists.fives.reserve(most);
      lists.fours.reserve(most);
      lists.block_fives.reserve(most);
      lists.threes.reserve(most);
      lists.block_threes.reserve(most);
    }
    fives_ = lists.fives.data();
    fours_ = lists.fours.data();
    block_fives_ = lists.block_fives.data();
    threes_ = lists.threes.data();
    block_threes_ = lists.block_threes.data();
    if (!kOnceEach && ++generation == 0) {
      std::memset(seen_in_call, 0, sizeof seen_in_call);
      generation = 1;
    }
  }

  // True once the caller has all it reads: the remaining cells need not be offered.
  bool offer(Point cell) {
    return offer(cell_index(cell.x, cell.y), [cell] { return cell; });
  }

  // The same for the cell whose cell_index is `index`, which cell_of() gives: a caller
  // that walks cells by their index works the cell out only for those that qualify.
  template <typename CellOf>
  bool offer(int index, CellOf cell_of) {
    const unsigned found = threats_at(all_line_codes() + 4 * index, side_, wanted_);
    if (found == 0) return false;
    if constexpr (!kOnceEach) {
      std::uint32_t& seen = seen_in_call[index];
      if (seen == generation) return false;
      seen = generation;
    }
    const Point cell = cell_of();
    // Each slot past a list's end is free, so the cell is written to all five and the
    // counts move only where it belongs.
    fives_[n_fives_] = cell;
    fours_[n_fours_] = cell;
    block_fives_[n_block_fives_] = cell;
    threes_[n_threes_] = cell;
    block_threes_[n_block_threes_] = cell;
    n_fives_ += (found & kShapeFive) != 0;
    n_fours_ += (found & kShapeFour) != 0;
    n_block_fives_ += (found & kShapeBlockFive) != 0;
    n_threes_ += (found & kShapeOpenThree) != 0;
    n_block_threes_ += (found & kShapeThreeDefence) != 0;
    if (found & kShapeFive) wanted_ &= kPlan.after_five;
    if (found & kShapeBlockFive) wanted_ &= kPlan.after_block_five;
    if (found & kShapeThreeDefence) wanted_ &= kPlan.after_three_stopped;
    return wanted_ == 0;
  }

  void finish(ThreatLists& lists) const {
    lists.fives.count = n_fives_;
    lists.fours.count = n_fours_;
    lists.block_fives.count = n_block_fives_;
    lists.threes.count = n_threes_;
    lists.block_threes.count = n_block_threes_;
  }

 private:
  int side_;
  unsigned wanted_ = kPlan.wanted;
  Point* fives_;
  Point* fours_;
  Point* block_fives_;
  Point* threes_;
  Point* block_threes_;
  int n_fives_ = 0, n_fours_ = 0, n_block_fives_ = 0, n_threes_ = 0, n_block_threes_ = 0;
};

// Both entry points run through these, one copy for each kind of node.
template <ReadPlan kPlan>
ThreatLists classify_list(int side, const MoveList& candidates) {
  ThreatLists lists;
  const int n = candidates.count;
  Collector<kPlan> collector(lists, side, n);
  const Point* const cells = candidates.data();
  for (int i = 0; i < n && !collector.offer(cells[i]); ++i) {
  }
  collector.finish(lists);
  return lists;
}

// The candidates around `around`, then those around `also_around` that the first set
// lacks. A cell both sets hold is offered once, with the first: offered again, as the plain
// classification of both sets in turn would, it would add nothing, since a cell that
// qualified is marked seen there and one that did not qualifies no better later, when the
// lists wanted are fewer. So the lists are those of classify_threats over the first set's
// candidates followed by the second's, and no cell needs a seen stamp.
template <ReadPlan kPlan>
ThreatLists classify_local(int side, Point around, Point also_around) {
  const std::uint32_t first = local_candidate_bits(around.x, around.y);
  std::uint32_t second = 0;
  if (!(also_around == kNoMove)) {
    second = local_candidate_bits(also_around.x, also_around.y) &
             ~shared_local_bits(also_around, around);
  }
  ThreatLists lists;
  // The two sets share no cell, and neither holds a cell twice.
  Collector<kPlan, true> collector(lists, side, 2 * kLocalCells);
  // True once the collector has all it reads.
  auto offer_all = [&collector](std::uint32_t bits, Point from) {
    const int from_index = cell_index(from.x, from.y);
    for (; bits != 0; bits &= bits - 1) {
      const int bit = std::countr_zero(bits);
      if (collector.offer(from_index + kLocalOffsets.index[bit],
                          [from, bit] { return local_cell(from, bit); }))
        return true;
    }
    return false;
  };
  if (!offer_all(first, around)) offer_all(second, also_around);
  collector.finish(lists);
  return lists;
}

// Calls `classify` with the read plan of `node` as its template argument, so that each
// plan is compiled into a classification of its own.
template <typename Classify>
ThreatLists with_read_plan(ThreatNode node, Classify&& classify) {
  switch (node) {
    case ThreatNode::attacker:
      return classify.template operator()<read_plan(ThreatNode::attacker)>();
    case ThreatNode::attacker_fours_only:
      return classify.template operator()<read_plan(ThreatNode::attacker_fours_only)>();
    case ThreatNode::defender:
      return classify.template operator()<read_plan(ThreatNode::defender)>();
    case ThreatNode::defender_fours_only:
      return classify.template operator()<read_plan(ThreatNode::defender_fours_only)>();
  }
  __builtin_unreachable();
}

}  // namespace

ThreatLists classify_threats(int side, const MoveList& candidates, ThreatNode node) {
  return with_read_plan(node,
                        [&]<ReadPlan kPlan>() { return classify_list<kPlan>(side, candidates); });
}

ThreatLists classify_local_threats(int side, Point around, Point also_around, ThreatNode node) {
  return with_read_plan(
      node, [&]<ReadPlan kPlan>() { return classify_local<kPlan>(side, around, also_around); });
}

}  // namespace orin
