#include "movegen/ordering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>
#include <vector>

#include "movegen/candidates.h"
#include "position/board.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

namespace {

// Shape scores of the moves being sorted, one per list entry, as sort keys (see
// kFourKey). A candidate list holds each cell once, and even a list that ordering has
// grown (a cell at most eight times: four fours, four answers) fits; a longer list, which
// the engine never builds, takes its keys from the heap rather than overrun the array.
constexpr int kKeyCapacity = 8 * kMaxCells;

// Room for `count` entries: the fixed array when they fit, else the heap vector, grown to
// the count and kept for the next call.
template <typename T, int kCapacity>
T* room_for(int count, T (&fixed)[kCapacity], std::vector<T>& oversized) {
  if (count <= kCapacity) return fixed;
  oversized.resize(static_cast<std::size_t>(count));
  return oversized.data();
}

std::uint8_t key_scratch[kKeyCapacity];
std::vector<std::uint8_t> oversized_keys;

std::uint8_t* key_storage(int count) { return room_for(count, key_scratch, oversized_keys); }

static_assert(4 * (kFourKey + kOpenThreeKey + kTwoKey) == kMaxSortKey);

// 1 in every byte of a word: times a byte value, that value in every byte.
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

void keep_only(MoveList& list, Point move) {
  list[0] = move;
  list.count = 1;
}

// A move's sort key counts its lines with a four in units of kFourKey, more than its threes
// and twos can add up to.
static_assert(4 * (kOpenThreeKey + kTwoKey) < kFourKey);

// The forced list's two parts while they are collected. Kept off the machine stack, like the
// main search's per-node lists, because a frame of more than a page makes a Windows build
// probe each of its pages at every call; nothing here calls back into the ordering, so one
// pair serves every call.
MoveList fours_found;
MoveList answers_found;

// The positions keep_fours_and_answers reads again, for a list of up to kKeyCapacity moves
// (a longer one takes them from the heap, as its keys do).
int passing_scratch[kKeyCapacity];
std::vector<int> oversized_passing;

// The forced list, made `list`: every four-maker once per line it makes a four on, then
// every answer to the opponent's three once per line it answers on, each in the order of
// the `count` moves cell_at(i) gives. Only reached when the opponent has a three to
// answer, first answered by move `answer_at`. The scan that found it has given every move
// before it a key and found none of them answering, so those moves are taken from their
// keys; the rest read the tables again.
template <typename CellAt>
[[gnu::noinline]] void keep_fours_and_answers(MoveList& list, int count, int side,
                                              const std::uint8_t* key, int answer_at,
                                              CellAt cell_at) {
  MoveList& fours = fours_found;
  MoveList& answers = answers_found;
  fours.clear();
  answers.clear();
  for (int i = 0; i < answer_at; ++i)
    for (int lines = key[i] / kFourKey; lines > 0; --lines) fours.push_back(cell_at(i));
  const std::uint8_t* flags_of = shape_tables.flags[side - 1];
  // Most moves make no four and answer nothing: one test passes them over whole. Which
  // moves pass follows no pattern, so they are listed without a branch, each written and
  // kept by moving the end of the list on, and read again afterwards.
  int* const passing = room_for(count, passing_scratch, oversized_passing);
  int passed = 0;
  for (int i = answer_at; i < count; ++i) {
    const Point cell = cell_at(i);
    const LineCode* codes = side1_line_code[cell.x][cell.y];
    passing[passed] = i;
    passed += ((flags_of[codes[0]] | flags_of[codes[1]] | flags_of[codes[2]] | flags_of[codes[3]]) &
               (kShapeFour | kShapeThreeDefence)) != 0;
  }
  for (int p = 0; p < passed; ++p) {
    const Point move = cell_at(passing[p]);
    const LineCode* codes = side1_line_code[move.x][move.y];
    for (int d = 0; d < 4; ++d) {
      const int flags = flags_of[codes[d]];
      if (flags & kShapeFour) fours.push_back(move);
      if ((flags & kShapeThreeDefence) && stops_three_from_codes(codes, d, side))
        answers.push_back(move);
    }
  }
  const int total = fours.count + answers.count;
  list.reserve(total);
  Point* out = std::copy(fours.begin(), fours.end(), list.data());
  std::copy(answers.begin(), answers.end(), out);
  list.count = total;
}

// The first position after `from` whose key is above `held`; there is one before `n`.
// Keys stay below 128, so adding 127 - held to each byte of a word sets its top bit
// exactly when the byte is above held, and no byte carries into the next: eight keys are
// compared at once.
int next_above(const std::uint8_t* key, int from, int n, int held) {
  int j = from + 1;
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t bias = kEveryByte * static_cast<std::uint64_t>(127 - held);
    for (; j + 8 <= n; j += 8) {
      std::uint64_t word;
      std::memcpy(&word, key + j, sizeof word);
      const std::uint64_t above = (word + bias) & (kEveryByte << 7);
      if (above) return j + std::countr_zero(above) / 8;
    }
    // The last keys, read as the word that ends with the list, its bytes before j passed
    // over: the key sought is among the others.
    if (n >= 8 && j < n) {
      std::uint64_t word;
      std::memcpy(&word, key + n - 8, sizeof word);
      const std::uint64_t above =
          (word + bias) & (kEveryByte << 7) & (~std::uint64_t{0} << (8 * (j - (n - 8))));
      return n - 8 + std::countr_zero(above) / 8;
    }
  }
  while (key[j] <= held) ++j;
  return j;
}

#ifdef __SSE2__
// The largest of sixteen keys.
int largest_lane(__m128i keys) {
  keys = _mm_max_epu8(keys, _mm_srli_si128(keys, 8));
  keys = _mm_max_epu8(keys, _mm_srli_si128(keys, 4));
  keys = _mm_max_epu8(keys, _mm_srli_si128(keys, 2));
  keys = _mm_max_epu8(keys, _mm_srli_si128(keys, 1));
  return _mm_cvtsi128_si32(keys) & 0xff;
}

__m128i sixteen_keys(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Sixteen zero bytes and sixteen of all ones: the sixteen read from `kept` keep the last
// `kept` lanes of a chunk and clear the others.
alignas(32) constexpr std::uint8_t kLastLanes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
#endif

// The largest of the keys from `from` to n - 1 (there is one), sixteen at a time when the
// list has as many: the chunk that would run past the end is read as the one ending with
// the list, with its lanes before the keys wanted cleared (keys are never below 0, so a
// cleared lane never wins). Every read stays inside the n keys.
int largest_from(const std::uint8_t* key, int from, int n) {
#ifdef __SSE2__
  if (n >= 16) {
    __m128i top = _mm_setzero_si128();
    int at = from;
    for (; at + 16 <= n; at += 16) top = _mm_max_epu8(top, sixteen_keys(key + at));
    if (at < n) {
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastLanes + (n - at)));
      top = _mm_max_epu8(top, _mm_and_si128(sixteen_keys(key + n - 16), keep));
    }
    return largest_lane(top);
  }
#endif
  int largest = key[from];
  for (int i = from + 1; i < n; ++i) largest = std::max<int>(largest, key[i]);
  return largest;
}

// The position of the first of the largest of the n keys (0 when there are none): the
// largest found sixteen keys at a time, then the first chunk that holds it (a chunk that
// would run past the list is moved back to end with it; the keys it reads again hold no
// match). Finding it after the scan that keys the moves spares that loop a comparison
// chaining each key to the one before. In line in both callers: called from the gather
// instead, bench ran 2 to 3% slower.
[[gnu::always_inline]] inline int first_of_largest(const std::uint8_t* key, int n) {
#ifdef __SSE2__
  if (n >= 16) {
    auto chunk = [&](int from) { return sixteen_keys(key + std::min(from, n - 16)); };
    const __m128i top = _mm_set1_epi8(static_cast<char>(largest_from(key, 0, n)));
    for (int from = 0;; from += 16) {
      const unsigned found =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk(from), top)));
      if (found != 0) return std::min(from, n - 16) + std::countr_zero(found);
    }
  }
#endif
  int first = 0;
  for (int i = 1; i < n; ++i)
    if (key[i] > key[first]) first = i;
  return first;
}

}  // namespace

void exchange_sort(Point* move, std::uint8_t* key, int n) {
  ExchangeSortRows rows;
  rows.start(move, key, n);
  for (int i = 0; i < n; ++i) rows.next();
}

void ExchangeSortRows::start(Point* moves, std::uint8_t* keys, int count) {
  moves_ = moves;
  keys_ = keys;
  count_ = count;
  next_ = 0;
  top_ = -1;
}

// Position i ends with the first of the largest keys among i..n-1, and each larger key met
// on the way pushes the one held back to its place; nothing else moves. Once the held key
// is the largest left, the rest of the row can only compare and never swap, so the row
// stops there. The largest left is never above the last row's: when the key at i equals
// that, it is the largest left; else it is read afresh from the keys.
Point ExchangeSortRows::next() {
  const int i = next_++;
  Point* const move = moves_;
  std::uint8_t* const key = keys_;
  if (key[i] != top_) top_ = largest_from(key, i, count_);
  const int top = top_;
  Point held = move[i];
  int held_key = key[i];
  // A key above the held one lies ahead while the held one is not the largest left:
  // everything passed so far is no larger than what is held.
  for (int j = i; held_key < top;) {
    j = next_above(key, j, count_, held_key);
    std::swap(held, move[j]);
    const int passed = key[j];
    key[j] = static_cast<std::uint8_t>(held_key);
    held_key = passed;
  }
  move[i] = held;
  key[i] = static_cast<std::uint8_t>(held_key);
  return held;
}

void SortedAfterFirst::start(MoveList& list, std::uint8_t* keys, int first_at) {
  tried_ = list[0];
  std::swap(list[0], list[first_at]);
  rows_.start(list.data(), keys, list.count);
}

void order_moves(MoveList& list, int side) {
  std::uint8_t* key = key_storage(list.count);
  int first_largest;
  if (order_moves_unsorted(list, side, key, first_largest) == Ordering::kUnsorted)
    exchange_sort(list.data(), key, list.count);
}

namespace {

// order_moves_unsorted, and with `five_free` the same for a caller that knows no move on
// the list makes or blocks a five: then the first answer to a three already settles the
// call (nothing later can make it a five or a five-block), and the scan stops there. One
// pass serves all three stages: an own five anywhere ends the call at once; the first
// five-block holds unless a later move makes five; an answer to a three found anywhere
// turns the call into the forced list; the keys gathered along the way are used only when
// none of these turns up. The moves are offered one at a time, in list order, with their
// line codes. The scan leaves the first of the largest keys to its caller, which finds it
// among the keys afterwards (first_of_largest) when the list waits for its sort.
template <bool five_free>
class OrderScan {
 public:
  enum Step { kGoOn, kFiveFound, kStop };

  OrderScan(int side, std::uint8_t* key)
      : flags_(shape_tables.flags[side - 1]),
        entry_(shape_tables.order_entry[side - 1]),
        side_(side),
        key_(key) {}

  // Move i of the list, whose four line codes are `codes`: kFiveFound when it makes five,
  // kStop when the scan has all it needs of the list before it.
  [[gnu::always_inline]] Step offer(int i, const LineCode* codes) {
    const unsigned sum = entry_[codes[0]] + entry_[codes[1]] + entry_[codes[2]] + entry_[codes[3]];
    const int move_key = static_cast<int>(sum & kOrderKeyMask);
    key_[i] = static_cast<std::uint8_t>(move_key);
    if (sum > kOrderKeyMask) [[unlikely]] {
      const int any = flags_[codes[0]] | flags_[codes[1]] | flags_[codes[2]] | flags_[codes[3]];
      if (any & kShapeFive) return kFiveFound;
      if ((any & kShapeBlockFive) && first_block_ < 0) first_block_ = i;
      if ((any & kShapeThreeDefence) && !must_answer_ && first_block_ < 0) {
        must_answer_ = stops_some_three(codes, side_);
        if (must_answer_) answer_at_ = i;
        if (five_free && must_answer_) return kStop;
      }
    }
    return kGoOn;
  }

  // What the call does once `move` made five: the list is cut to it.
  Ordering five(MoveList& list, Point move) const {
    keep_only(list, move);
    return Ordering::kFive;
  }

  // What the call does with the whole list once every move it needed was offered.
  Ordering finish(MoveList& list) const {
    if (first_block_ >= 0) {
      keep_only(list, list[first_block_]);
      return Ordering::kCut;
    }
    if (must_answer_) return answer(list, list.count, [&list](int i) { return list[i]; });
    return Ordering::kUnsorted;
  }

  // What the call does once the scan stopped at an answer to a three: the forced list,
  // made of the `count` moves cell_at(i) gives.
  template <typename CellAt>
  Ordering answer(MoveList& list, int count, CellAt cell_at) const {
    keep_fours_and_answers(list, count, side_, key_, answer_at_, cell_at);
    return Ordering::kCut;
  }

 private:
  const std::uint8_t* flags_;
  const std::uint8_t* entry_;
  int side_;
  std::uint8_t* key_;
  int first_block_ = -1;
  int answer_at_ = -1;
  bool must_answer_ = false;
};

template <bool five_free>
Ordering order_scan(MoveList& list, int side, std::uint8_t* key, int& first_largest) {
  OrderScan<five_free> scan(side, key);
  Point* move = list.data();
  const int n = list.count;
  for (int i = 0; i < n; ++i) {
    const auto step = scan.offer(i, side1_line_code[move[i].x][move[i].y]);
    if (step == OrderScan<five_free>::kFiveFound) {
      first_largest = 0;
      return scan.five(list, move[i]);
    }
    if (step == OrderScan<five_free>::kStop) break;
  }
  const Ordering ordering = scan.finish(list);
  // Only a list left to sort has a first largest to give.
  first_largest = ordering == Ordering::kUnsorted ? first_of_largest(key, n) : 0;
  return ordering;
}

}  // namespace

Ordering order_moves_unsorted(MoveList& list, int side, std::uint8_t* key, int& first_largest) {
  return order_scan<false>(list, side, key, first_largest);
}

Ordering order_five_free_moves_unsorted(MoveList& list, int side, std::uint8_t* key,
                                        int& first_largest) {
  return order_scan<true>(list, side, key, first_largest);
}

namespace {

// For every byte, the positions of its set bits, lowest first, one to a byte of `at` (the
// bytes past the last are 0), and how many there are.
struct BitPositions {
  std::uint64_t at[256];
  std::uint8_t count[256];
};

constexpr BitPositions bit_positions() {
  BitPositions positions{};
  for (int byte = 0; byte < 256; ++byte) {
    int n = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (byte >> bit & 1)
        positions.at[byte] |= std::uint64_t{static_cast<unsigned>(bit)} << (8 * n++);
    positions.count[byte] = static_cast<std::uint8_t>(n);
  }
  return positions;
}

inline constexpr BitPositions kBitPositions = bit_positions();

// Writes out[j] = {xs[j], ys[j]} for j below n. With SSE2, sixteen at a time, the last
// sixteen running past the end into room that must be there: whole sixteens of xs, ys and
// out. A loop of whole sixteens has no remainder to finish one cell at a time, whose end
// the processor mispredicts in nearly every call.
void write_points(Point* out, const std::uint8_t* xs, const std::uint8_t* ys, int n) {
#ifdef __SSE2__
  static_assert(sizeof(Point) == 8 && offsetof(Point, x) == 0 && offsetof(Point, y) == 4);
  const __m128i zero = _mm_setzero_si128();
  for (int from = 0; from < n; from += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + from));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + from));
    // Bytes x0 y0 x1 y1 ..., widened twice into the two ints of each point.
    const __m128i pairs[2] = {_mm_unpacklo_epi8(x, y), _mm_unpackhi_epi8(x, y)};
    auto* at = reinterpret_cast<__m128i*>(out + from);
    for (const __m128i eight : pairs) {
      const __m128i fours[2] = {_mm_unpacklo_epi8(eight, zero), _mm_unpackhi_epi8(eight, zero)};
      for (const __m128i four : fours) {
        _mm_storeu_si128(at++, _mm_unpacklo_epi16(four, zero));
        _mm_storeu_si128(at++, _mm_unpackhi_epi16(four, zero));
      }
    }
  }
#else
  for (int j = 0; j < n; ++j) out[j] = {xs[j], ys[j]};
#endif
}

// The box's candidates listed row by row, each row as kChunks chunks of eight columns from
// first_chunk, which reach the box's last column: the count is the same for every row, so
// the chunks of a row are written without a loop of their own. Returns how many were listed.
template <int kChunks>
int list_box(std::uint8_t* xs, std::uint8_t* ys, const RowMask* extra, RowMask columns,
             int first_chunk) {
  int n = 0;
  for (int x = position.min_x; x <= position.max_x; ++x) {
    const RowMask bits = (candidate_row(x, extra[x]) & columns) >> first_chunk;
    const std::uint64_t row = kEveryByte * static_cast<std::uint64_t>(x);
    for (int c = 0; c < kChunks; ++c) {
      const unsigned chunk = (bits >> (8 * c)) & 0xffu;
      const std::uint64_t cells =
          kBitPositions.at[chunk] + kEveryByte * static_cast<std::uint64_t>(first_chunk + 8 * c);
      std::memcpy(xs + n, &row, sizeof row);
      std::memcpy(ys + n, &cells, sizeof cells);
      n += kBitPositions.count[chunk];
    }
  }
  return n;
}

}  // namespace

// The box is listed in gather_in_box's order, each row eight columns at a time: a byte of
// the row's candidates gives its cells' columns from a table, written out whole, and the
// count of them moves the end of the list on. No branch depends on how many candidates a row
// holds, which a loop over the row's bits would mispredict at the end of nearly every row.
// The candidates are then offered to the scan in one loop, each with its line codes, and the
// list is written out only once the scan has been through them all without a cut, in a pass
// of its own, sixteen cells at a time (write_points): the scan's loop stores nothing but the
// keys. A cut list needs no more than the cells where they were listed: the forced
// list reads them there, and a five keeps its one cell.
Ordering gather_five_free_ordered(MoveList& list, Point move, int move_side, int side,
                                  std::uint8_t* key, int& first_largest) {
  RowMask extra[kMaxBoard] = {};
  if (!(move == kNoMove)) add_cells_marked_by(move.x, move.y, move_side, extra);
  // Room for the eight columns written past the last candidate, and for the last sixteen
  // write_points reads.
  static_assert(kMaxCells % 16 == 0 && MoveList::kInlineCapacity >= kMaxCells);
  std::uint8_t xs[kMaxCells + 8];
  std::uint8_t ys[kMaxCells + 8];
  int n = 0;
  const RowMask columns = box_columns();
  if (columns != 0) {
    const int first_chunk = position.min_y & ~7;
    static_assert(kMaxBoard <= 24, "a row of the box spans at most three chunks");
    switch ((position.max_y - first_chunk) / 8) {
      case 0: n = list_box<1>(xs, ys, extra, columns, first_chunk); break;
      case 1: n = list_box<2>(xs, ys, extra, columns, first_chunk); break;
      default: n = list_box<3>(xs, ys, extra, columns, first_chunk); break;
    }
  }
  list.clear();
  Point* const out = list.data();  // a board's cells fit inline
  using Scan = OrderScan<true>;
  Scan scan(side, key);
  int i = 0;
  while (i < n) {
    const auto step = scan.offer(i, side1_line_code[xs[i]][ys[i]]);
    if (step == Scan::kFiveFound) {
      first_largest = 0;
      return scan.five(list, {xs[i], ys[i]});
    }
    if (step == Scan::kStop) {
      first_largest = 0;
      return scan.answer(list, n, [&xs, &ys](int j) { return Point{xs[j], ys[j]}; });
    }
    ++i;
  }
  write_points(out, xs, ys, n);
  list.count = n;
  const Ordering ordering = scan.finish(list);
  // Only a list left to sort has a first largest to give.
  first_largest = ordering == Ordering::kUnsorted ? first_of_largest(key, n) : 0;
  return ordering;
}

}  // namespace orin
