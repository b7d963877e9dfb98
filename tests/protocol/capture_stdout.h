// Runs a piece of code with standard output sent to a temporary file and returns the
// bytes it wrote, for tests of routines that print.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace orin::test {

template <class Body>
std::string capture_stdout(Body&& body) {
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(sink), STDOUT_FILENO);
  body();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string bytes;
  std::rewind(sink);
  for (int c; (c = std::fgetc(sink)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(sink);
  return bytes;
}

}  // namespace orin::test
