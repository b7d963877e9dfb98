// Shape tables: indexed by a cell's line code for the side being judged, they tell in one
// lookup what a stone on the cell makes on that line (five, four, open three, two), whether
// the opponent completes five there, and whether the cell stops an opponent's three. Built
// once per process on the thinking thread; read-only afterwards. Entries are 0 or 1 and a
// build only ever sets them, so building twice changes nothing.
#pragma once

#include <cstdint>

namespace orin {

constexpr int kLineCodes = 1 << 16;

struct ShapeTables {
  std::uint8_t five[kLineCodes];
  std::uint8_t four[kLineCodes];
  std::uint8_t block_five[kLineCodes];
  std::uint8_t open_three[kLineCodes];
  std::uint8_t two[kLineCodes];
  // [code * 16 + back * 4 + forward]: back and forward are the states of the cells five
  // steps away, in the line-code field encoding.
  std::uint8_t three_defence[kLineCodes * 16];
  // The tables below are read through a cell's stored line code, which is side 1's view of
  // the line (see line_codes.h): [side - 1][code] answers for `side` about the line side 1
  // sees as `code`, so that side 2's readers need not turn the code into their own view
  // first.
  //
  // The five byte tables and "any three-defence entry" folded into one byte per line code
  // (ShapeFlag bits), so that a reader asking several of them pays for one cache line.
  // Derived from the tables at the end of build_shape_tables.
  std::uint8_t flags[2][kLineCodes];
  // Move ordering's view of a line code, made to be summed over a cell's four lines: the
  // low seven bits hold the code's sort key (see kFourKey), and bit 7 is set when the code
  // carries a five, block-five or three-defence flag. Four keys add up to at most 124, so
  // in the sum of a cell's four entries the low seven bits are the cell's sort key and the
  // bits above count its flagged lines: zero exactly when none of its lines carries one. A
  // byte an entry keeps the table, read for every candidate of every node, half as large.
  std::uint8_t order_entry[2][kLineCodes];
};

enum ShapeFlag : std::uint8_t {
  kShapeFive = 1 << 0,
  kShapeFour = 1 << 1,
  kShapeBlockFive = 1 << 2,
  kShapeOpenThree = 1 << 3,
  kShapeTwo = 1 << 4,
  kShapeThreeDefence = 1 << 5,  // at least one of the code's sixteen entries is set
};

// The ordering flags that stop the plain sort of a move list (see order_entry).
constexpr std::uint8_t kOrderAlarmFlags = kShapeFive | kShapeBlockFive | kShapeThreeDefence;
constexpr int kOrderAlarmBit = 0x80;  // in an order entry
constexpr int kOrderKeyMask = 0x7f;

// Sort keys of move ordering, per line: a move's shape score is 1000 per four, 100 per
// open three and 20 per two over its four lines. With at most four of each, the score
// orders moves exactly as the number of fours, then of open threes, then of twos would;
// 25 * fours + 5 * threes + twos does the same within one byte (0 .. 124), and comparing
// those keys sorts exactly as comparing scores.
constexpr int kFourKey = 25;
constexpr int kOpenThreeKey = 5;
constexpr int kTwoKey = 1;

static_assert(4 * (kFourKey + kOpenThreeKey + kTwoKey) <= kOrderKeyMask,
              "four keys must not carry into an order entry's flag bit");

constexpr int order_key_of_flags(int flags) {
  return ((flags & kShapeFour) ? kFourKey : 0) + ((flags & kShapeOpenThree) ? kOpenThreeKey : 0) +
         ((flags & kShapeTwo) ? kTwoKey : 0);
}

extern ShapeTables shape_tables;

void build_shape_tables();
// Sets the entries of the line code whose fields are c[0] (offset -4) .. c[7] (offset +4).
void analyse_code(const int c[8]);

inline int three_defence_index(int code, int back, int forward) {
  return code * 16 + back * 4 + forward;
}

// How many line codes each table sets: the self-check of a build.
struct ShapeTableCounts {
  int five, four, block_five, open_three, two;
  int three_defence_codes, three_defence_entries;
  friend bool operator==(const ShapeTableCounts&, const ShapeTableCounts&) = default;
};
ShapeTableCounts count_shape_tables();
constexpr ShapeTableCounts kExpectedShapeTableCounts = {1024, 5995, 1024, 1351, 12487, 3126, 15672};

}  // namespace orin
