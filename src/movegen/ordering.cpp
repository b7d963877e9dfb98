#include "movegen/ordering.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

namespace {

// Shape scores of the moves being sorted. A list the engine orders holds each cell at
// most once, and ordering lists a cell at most eight times (four fours, four answers),
// so this bound is never reached in play; a longer list still gets correct scores, from
// the heap instead of past the end of the array.
constexpr int kScoreCapacity = 8 * kMaxCells;
int score_scratch[kScoreCapacity];
std::vector<int> oversized_scores;

int* score_storage(int count) {
  if (count <= kScoreCapacity) return score_scratch;
  oversized_scores.resize(static_cast<std::size_t>(count));
  return oversized_scores.data();
}

constexpr int kFourScore = 1000;
constexpr int kOpenThreeScore = 100;
constexpr int kTwoScore = 20;

void keep_only(MoveList& list, Point move) {
  list[0] = move;
  list.count = 1;
}

// Descending exchange sort. Its order among equal scores is part of the search's
// behaviour (a move pushed backwards by a swap can pass its equals), so it stays as is.
void exchange_sort(MoveList& list, int* score) {
  Point* move = list.data();
  const int n = list.count;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      if (score[i] < score[j]) {
        std::swap(move[i], move[j]);
        std::swap(score[i], score[j]);
      }
}

}  // namespace

void order_moves(MoveList& list, int side) {
  const ShapeTables& tables = shape_tables;
  const int n = list.count;
  int* score = score_storage(n);
  MoveList fours;    // moves that make a four, once per direction
  MoveList answers;  // moves that stop an opponent's open three, once per direction
  int first_block = -1;

  // One pass serves all three stages: an own five anywhere ends the call at once; the
  // first five-block holds unless a later move makes five; the fours, answers and scores
  // gathered along the way are used only when neither turns up.
  for (int i = 0; i < n; ++i) {
    const Point move = list[i];
    const LineCode* codes = line_code[side][move.x][move.y];
    int sum = 0;
    for (int d = 0; d < 4; ++d) {
      const int code = codes[d];
      if (tables.five[code]) return keep_only(list, move);
      if (first_block >= 0) continue;
      if (tables.block_five[code]) {
        first_block = i;
        continue;
      }
      if (tables.four[code]) {
        fours.push_back(move);
        sum += kFourScore;
      }
      const Point step = kDirections[d];
      const int back = cell_state(move.x - 5 * step.x, move.y - 5 * step.y, side);
      const int forward = cell_state(move.x + 5 * step.x, move.y + 5 * step.y, side);
      if (tables.three_defence[three_defence_index(code, back, forward)]) answers.push_back(move);
      if (tables.open_three[code]) sum += kOpenThreeScore;
      if (tables.two[code]) sum += kTwoScore;
    }
    score[i] = sum;
  }

  if (first_block >= 0) return keep_only(list, list[first_block]);

  if (!answers.empty()) {
    const int total = fours.count + answers.count;
    list.reserve(total);
    Point* out = std::copy(fours.begin(), fours.end(), list.data());
    std::copy(answers.begin(), answers.end(), out);
    list.count = total;
    return;
  }

  exchange_sort(list, score);
}

}  // namespace orin
