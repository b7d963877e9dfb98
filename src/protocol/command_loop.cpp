#include "protocol/command_loop.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/clock.h"
#include "protocol/event.h"
#include "protocol/worker.h"

namespace orin {

ProtocolState protocol;

namespace {

constexpr const char* kAbout =
    "name=\"Orin\", author=\"Mirel\", version=\"" ORIN_VERSION "\", country=\"China\", "
    "email=\"orin-engine@example.org\"";
constexpr const char* kManagerAddress = "https://gomocup.org/download-gomocup-manager/";

// Both threads send; a line is formatted first and then written and flushed under this
// lock, so it reaches the manager whole.
std::mutex output_mutex;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char* skip_blanks(const char* text) {
  while (is_blank(*text)) ++text;
  return text;
}

// The line begins with the (lower-case) keyword, ignoring ASCII case. Returns the text
// after it, or nullptr.
const char* after_keyword(const char* line, const char* keyword) {
  for (; *keyword != '\0'; ++line, ++keyword) {
    if (*line == '\0' || ascii_lower(*line) != *keyword) return nullptr;
  }
  return line;
}

bool equals_ignoring_case(const char* text, const char* word) {
  const char* rest = after_keyword(text, word);
  return rest != nullptr && *rest == '\0';
}

// Optional sign and decimal digits; a number past the range of int saturates, so huge
// numbers from the manager stay defined. False when no digit follows the sign.
bool read_int(const char*& text, int& value) {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = std::min(magnitude * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  const long long signed_value = negative ? -magnitude : std::min<long long>(magnitude, INT_MAX);
  value = static_cast<int>(signed_value);
  text = p;
  return true;
}

// Reads a parameter the way the C library's scan formats do: "%d" skips leading blanks,
// a blank in the format matches any run of blanks (or none), a comma must be a comma.
class Scanner {
 public:
  explicit Scanner(const char* text) : text_(text) {}

  bool number(int& value) {
    text_ = skip_blanks(text_);
    return read_int(text_, value);
  }
  bool comma() { return *text_ == ',' ? (++text_, true) : false; }
  bool blanks_then_comma() {
    text_ = skip_blanks(text_);
    return comma();
  }

 private:
  const char* text_;
};

// "%d,%d": blanks may follow the comma, never precede it.
bool scan_pair(const char* text, int& x, int& y) {
  Scanner scan(text);
  return scan.number(x) && scan.comma() && scan.number(y);
}

// The value of an INFO key in the manner of atoi: 0 when there is no number.
int info_value(const char* text) {
  int value = 0;
  text = skip_blanks(text);
  return read_int(text, value) ? value : 0;
}

int& cell(int x, int y) { return protocol.manager_board.cell[x][y]; }

// A good START or RECTSTART parse. A size past 20 is refused and leaves the recorded size
// and the board as they were, so coordinates are still tested against the board held.
void resize(int width, int height) {
  wait_idle();
  if (width > kMaxBoard || height > kMaxBoard) {
    send_line("ERROR Maximal board size is %d", kMaxBoard);
    return;
  }
  protocol.board_width = width;
  protocol.board_height = height;
  protocol.manager_board = new_board(width, height);
  send_line("OK");
}

void handle_info(const char* params) {
  // Every key is tried; those without an effect are accepted all the same.
  static constexpr struct {
    const char* key;
    std::atomic<int>* setting;
  } kKeys[] = {
      {"max_memory", &protocol.max_memory},
      {"timeout_match", nullptr},
      {"timeout_turn", &protocol.timeout_turn},
      {"time_left", &protocol.time_left},
      {"game_type", nullptr},
      {"rule", nullptr},
      {"folder", nullptr},
  };
  for (const auto& key : kKeys) {
    const char* value = after_keyword(params, key.key);
    if (value != nullptr && key.setting != nullptr) *key.setting = info_value(value);
  }
  // Tables sized for a new limit, and their pages, are made ready before the next turn
  // asks for them.
  if (after_keyword(params, "max_memory") != nullptr) refresh_worker_tables();
}

void handle_start(const char* params) {
  int size = 0;
  if (!Scanner(params).number(size) || size < kMinBoard) {
    protocol.board_width = 0;
    send_line("ERROR bad START parameter");
    return;
  }
  resize(size, size);
}

void handle_rectstart(const char* params) {
  Scanner scan(params);
  int width = 0;
  int height = 0;
  if (!scan.number(width) || !scan.blanks_then_comma() || !scan.number(height) ||
      width < kMinBoard || height < kMinBoard) {
    protocol.board_width = 0;
    protocol.board_height = 0;
    send_line("ERROR bad RECTSTART parameters");
    return;
  }
  resize(width, height);
}

void handle_restart(const char*) {
  ensure_board();
  protocol.manager_board = new_board(protocol.manager_board.width, protocol.manager_board.height);
  send_line("OK");
}

// The pair of TURN, PLAY and TAKEBACK, after ensure_board; a pair that does not parse or
// is no cell of the board is answered "ERROR bad coordinates".
bool take_pair(const char* params, int& x, int& y) {
  ensure_board();
  if (scan_pair(params, x, y) && is_valid_pair(x, y)) return true;
  send_line("ERROR bad coordinates");
  return false;
}

// A stone of `who` on an empty cell; a taken cell keeps its stone and is reported.
void put_stone(int x, int y, int who, const char* taken_format) {
  if (cell(x, y) == 0) {
    cell(x, y) = who;
  } else {
    send_line(taken_format, x, y);
  }
}

void handle_turn(const char* params) {
  int x = 0;
  int y = 0;
  if (!take_pair(params, x, y)) return;
  put_stone(x, y, kOpponentSide, "ERROR opponents's move [%d,%d]");
  wake_worker();
}

void handle_play(const char* params) {
  int x = 0;
  int y = 0;
  if (!take_pair(params, x, y)) return;
  put_stone(x, y, kEngineSide, "ERROR my move [%d,%d]");
  send_line("%d,%d", x, y);
}

void handle_begin(const char*) {
  ensure_board();
  wake_worker();
}

void handle_about(const char*) { send_line("%s", kAbout); }

void handle_end(const char*) {
  // A turn in progress stops as on a spent budget and sends its move; waiting for that
  // takes milliseconds, and no line is left half written.
  end_every_budget();
  wait_idle();
  end_process();
}

void handle_board(const char*) {
  ensure_board();
  static constexpr const char* kTaken[] = {
      nullptr, "ERROR my move [%d,%d]", "ERROR opponents's move [%d,%d]",
      "ERROR winning move [%d,%d]"};
  for (;;) {
    read_line();
    Scanner scan(protocol.command_line);
    int x = 0;
    int y = 0;
    int who = 0;
    if (!scan.number(x) || !scan.comma() || !scan.number(y) || !scan.comma() ||
        !scan.number(who) || !is_valid_pair(x, y) || who < 1 || who > 3) {
      break;
    }
    put_stone(x, y, who, kTaken[who]);
  }
  // The line that ended the list is not a command, whatever it says.
  if (!equals_ignoring_case(protocol.command_line, "done")) {
    send_line("ERROR x,y,who or DONE expected after BOARD");
  }
  wake_worker();
}

void handle_takeback(const char* params) {
  int x = 0;
  int y = 0;
  if (!take_pair(params, x, y)) return;
  if (cell(x, y) == 0) {
    send_line("ERROR bad coordinates");
    return;
  }
  cell(x, y) = 0;
  send_line("OK");
}

// Tried in this order; the first keyword that begins the line takes it.
constexpr struct {
  const char* keyword;
  void (*handle)(const char* params);
} kCommands[] = {
    {"info", handle_info},         {"start", handle_start}, {"rectstart", handle_rectstart},
    {"restart", handle_restart},   {"turn", handle_turn},   {"play", handle_play},
    {"begin", handle_begin},       {"about", handle_about}, {"end", handle_end},
    {"board", handle_board},       {"takeback", handle_takeback},
};

}  // namespace

void run_engine() {
  use_binary_stdio();
  if (stdin_is_console()) {
    send_line(
        "MESSAGE Gomoku AI should not be started directly. Please install gomoku manager (%s). "
        "Then enter path to this exe file in players settings.",
        kManagerAddress);
  }
  start_worker();
  for (;;) {
    read_line();
    handle_command();
  }
}

void read_line() {
  char* line = protocol.command_line;
  int length = 0;
  int c = 0;
  do {
    c = std::getchar();
    if (c == EOF) end_process();
    if (length < kCommandLineSize) line[length++] = static_cast<char>(c);
  } while (c != '\n');
  // The last character kept is the newline, or the 256th of a longer line.
  line[length - 1] = '\0';
  if (length >= 2 && line[length - 2] == '\r') line[length - 2] = '\0';
  // A turn's time counts from here, as the manager's clock counts from its write.
  protocol.line_read_ms = clock_ms();
}

void handle_command() {
  for (const auto& command : kCommands) {
    const char* rest = after_keyword(protocol.command_line, command.keyword);
    if (rest != nullptr) {
      command.handle(skip_blanks(rest));
      return;
    }
  }
  send_line("UNKNOWN command");
}

void send_line(const char* format, ...) {
  char small[512];
  std::vector<char> large;
  char* text = small;

  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) length = 0;
  if (static_cast<std::size_t>(length) + 1 > sizeof small) {
    large.resize(static_cast<std::size_t>(length) + 2);
    std::vsnprintf(large.data(), large.size(), format, again);
    text = large.data();
  }
  va_end(again);
  text[length] = '\n';

  std::lock_guard lock(output_mutex);
  std::fwrite(text, 1, static_cast<std::size_t>(length) + 1, stdout);
  std::fflush(stdout);
}

Board new_board(int width, int height) {
  Board board;
  board.width = width;
  board.height = height;
  return board;
}

void ensure_board() {
  wait_idle();
  if (protocol.board_width == 0) {
    protocol.board_width = kMaxBoard;
    protocol.board_height = kMaxBoard;
    protocol.manager_board = new_board(kMaxBoard, kMaxBoard);
    send_line("OK");
  }
}

bool is_valid_pair(int x, int y) {
  // A recorded size is the board's (command_loop.h), so it adds no bound of its own.
  return protocol.board_width != 0 && protocol.manager_board.contains(x, y);
}

void end_process() {
  // Holding the output lock for good: a line of the thinking thread already begun is
  // finished, and none follows, not even the move of a turn in progress.
  output_mutex.lock();
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace orin
