#include "protocol/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace orin::test {

namespace {

// Clamped at 0 because poll takes a negative timeout as a wait without end. A remainder under 1 ms
// also becomes 0, which makes poll look once and return.
int remaining_ms(EngineProcess::Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - EngineProcess::Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

EngineProcess::Clock::time_point deadline_after(int timeout_ms) {
  return EngineProcess::Clock::now() + std::chrono::milliseconds(timeout_ms);
}

}  // namespace

long EngineProcess::resident_kib() const {
  if (wrapped_ || exited_) return -1;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double elapsed_ms(EngineProcess::Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(EngineProcess::Clock::now() - start).count();
}

EngineProcess::EngineProcess(const char* path, bool stdin_terminal) {
  // A write to an engine that has ended must fail, not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  int to_engine[2];
  int from_engine[2];
  if (::pipe2(to_engine, O_CLOEXEC) != 0 || ::pipe2(from_engine, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int terminal = -1;
  if (stdin_terminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
  }
  const char* engine = std::getenv("ORIN_ENGINE");
  if (engine != nullptr && *engine != '\0') path = engine;
  const char* wrapper = std::getenv("ORIN_ENGINE_WRAPPER");
  if (wrapper != nullptr && *wrapper == '\0') wrapper = nullptr;
  // posix_spawn rather than fork: the child runs nothing of ours before exec, so a
  // sanitizer runtime's locks held by another thread at that instant cannot hang it.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (terminal >= 0) {
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, ::ptsname(terminal), O_RDWR, 0);
  } else {
    ::posix_spawn_file_actions_adddup2(&actions, to_engine[0], STDIN_FILENO);
  }
  ::posix_spawn_file_actions_adddup2(&actions, from_engine[1], STDOUT_FILENO);
  std::vector<char*> argv;
  if (wrapper != nullptr) argv.push_back(const_cast<char*>(wrapper));
  argv.push_back(const_cast<char*>(path));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start the engine");
  pid_ = child;
  wrapped_ = wrapper != nullptr;
  ::close(to_engine[0]);
  ::close(from_engine[1]);
  if (terminal >= 0) {
    ::close(to_engine[1]);
    input_fd_ = terminal;
  } else {
    input_fd_ = to_engine[1];
  }
  output_fd_ = from_engine[0];
  ::fcntl(input_fd_, F_SETFL, ::fcntl(input_fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(output_fd_, F_SETFL, ::fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
  close_input();
  // Skipped once wait_exit has reaped the child, since the system may have given its id to another
  // process.
  if (!exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (output_fd_ >= 0) ::close(output_fd_);
}

bool EngineProcess::send(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  return send_raw(bytes);
}

bool EngineProcess::send_raw(std::string_view bytes) {
  if (input_fd_ < 0) return false;
  // Generous: a sanitizer build busy with a long queue of turns is slow to read.
  const auto deadline = deadline_after(60000);
  while (!bytes.empty()) {
    pollfd fds[2] = {{input_fd_, POLLOUT, 0}, {output_fd_, POLLIN, 0}};
    // After the end of output only the input is polled; a hung-up pipe reports at once every time
    // and would turn the loop into a spin.
    const int count = output_closed_ ? 1 : 2;
    if (::poll(fds, count, remaining_ms(deadline)) <= 0) return false;
    // Drained before the input's error check, so what an ending engine last wrote still reaches
    // pending_.
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) pump_output(0);
    if (fds[0].revents & (POLLERR | POLLHUP)) return false;
    if (fds[0].revents & POLLOUT) {
      const ssize_t written = ::write(input_fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return false;
      }
      // A write may take only part: if 65536 of 100000 bytes go out, the remaining 34464 wait for
      // the next round under the same deadline.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  return true;
}

void EngineProcess::close_input() {
  if (input_fd_ >= 0) ::close(input_fd_);
  input_fd_ = -1;
}

// True means only that the end was not seen: a timeout with no data also returns true, so callers
// check pending_ themselves.
bool EngineProcess::pump_output(int timeout_ms) {
  if (output_closed_) return false;
  pollfd fd = {output_fd_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(output_fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) {
      output_closed_ = true;
      return false;
    }
    return errno == EAGAIN || errno == EINTR;
  }
}

std::optional<std::string> EngineProcess::read_line(int timeout_ms) {
  const auto deadline = deadline_after(timeout_ms);
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      last_line_time_ = Clock::now();
      return line;
    }
    // An unfinished last line stays in pending_, where read_all picks it up.
    if (output_closed_) return std::nullopt;
    const int left = remaining_ms(deadline);
    pump_output(left);
    // The buffer is searched again because the final pump may have completed a line; the next
    // round then returns it even though the time is up.
    if (left == 0 && pending_.find('\n') == std::string::npos) return std::nullopt;
  }
}

std::vector<std::string> EngineProcess::read_all(int timeout_ms, bool* complete) {
  const auto deadline = deadline_after(timeout_ms);
  std::vector<std::string> lines;
  for (;;) {
    std::optional<std::string> line = read_line(remaining_ms(deadline));
    if (line) {
      lines.push_back(std::move(*line));
      continue;
    }
    // read_line returns nullopt for a timeout as well as for the end, and output_closed_ tells
    // them apart.
    if (complete != nullptr) *complete = output_closed_;
    // A last line without its newline still counts, so nothing goes unseen.
    if (output_closed_ && !pending_.empty()) lines.push_back(std::exchange(pending_, {}));
    return lines;
  }
}

std::optional<int> EngineProcess::wait_exit(int timeout_ms) {
  const auto deadline = deadline_after(timeout_ms);
  for (;;) {
    int status = 0;
    rusage usage{};
    // wait4 also gives the child's resource usage, which holds the peak memory. WNOHANG makes it
    // return 0 while the engine runs.
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      exited_ = true;
      peak_rss_kib_ = usage.ru_maxrss;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // Negative, so it cannot be mistaken for an exit status: SIGKILL gives -9.
      return -WTERMSIG(status);
    }
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      exited_ = true;
      return std::nullopt;
    }
    // Keep the engine's output flowing while it finishes.
    if (!output_closed_) {
      // An engine blocked on a full pipe could not exit. The 5 ms limit brings the loop back to
      // wait4 soon.
      pump_output(5);
    } else {
      ::usleep(2000);
    }
  }
}

}  // namespace orin::test
