#include "movegen/ordering.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

namespace {

// Shape scores of the moves being sorted, one per list entry. A candidate list holds each
// cell once, and even a list that ordering has grown (a cell at most eight times: four
// fours, four answers) fits; a longer list, which the engine never builds, takes its
// scores from the heap rather than overrun the array.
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
// The entry at i is held in registers while j runs (comparing i with itself never swaps).
void exchange_sort(MoveList& list, int* score) {
  Point* move = list.data();
  const int n = list.count;
  for (int i = 0; i < n; ++i) {
    Point held = move[i];
    int held_score = score[i];
    for (int j = i + 1; j < n; ++j) {
      if (held_score < score[j]) {
        std::swap(held, move[j]);
        std::swap(held_score, score[j]);
      }
    }
    move[i] = held;
    score[i] = held_score;
  }
}

// Few codes can need an answer at all; only for those are the two far cells worth reading.
bool may_need_answer(int code) {
  std::uint64_t group[2];
  std::memcpy(group, &shape_tables.three_defence[three_defence_index(code, 0, 0)], sizeof group);
  return (group[0] | group[1]) != 0;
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
      if (tables.open_three[code]) sum += kOpenThreeScore;
      if (tables.two[code]) sum += kTwoScore;
      if (may_need_answer(code)) {
        const Point step = kDirections[d];
        const int back = cell_state(move.x - 5 * step.x, move.y - 5 * step.y, side);
        const int forward = cell_state(move.x + 5 * step.x, move.y + 5 * step.y, side);
        if (tables.three_defence[three_defence_index(code, back, forward)]) answers.push_back(move);
      }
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
