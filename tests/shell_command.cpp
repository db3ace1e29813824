/*
 * Captures a command's output through a pipe, and quotes text for such commands.
 */
#include "tests/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace geoshift::testing {

int Shell(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  // Reading to end of file first keeps the command from blocking on a full pipe.
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the word, adds an escaped quote and reopens it: a'b gives 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace geoshift::testing
