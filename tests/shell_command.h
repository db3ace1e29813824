#ifndef GEOSHIFT_TESTS_SHELL_COMMAND_H_
#define GEOSHIFT_TESTS_SHELL_COMMAND_H_

#include <string>

namespace geoshift::testing {

// Runs a command line through /bin/sh: its exit status (-1 when it did not exit), and what it
// wrote to standard output and standard error, together, in output.
int Shell(const std::string& command, std::string* output = nullptr);

// The text in single quotes, as the shell reads it back as one word.
std::string ShellQuoted(const std::string& text);

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_SHELL_COMMAND_H_
