#ifndef GEOSHIFT_CLI_COMMAND_LINE_H_
#define GEOSHIFT_CLI_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/signal_ending.h"

namespace geoshift {

// The exit status of a command line that is not one (EX_USAGE of sysexits.h): never one
// that a conversion ends with.
inline constexpr int kExitUsage = 64;

// geoshift started with arguments: --help, --version, or the conversion of every map
// given, each in a process of its own running the very dialogue run with its answers
// typed from the options, reported in the order the maps were given. Returns the exit
// status: 0 when every map converted, 1 when any failed, 2 when a map was stopped without
// the batch being signalled, 64 for a usage error; and the signal that stopped the batch,
// by which the process is to end once every map has said how it ended.
ProcessEnding RunCommandLine(std::string_view programPath,
                             const std::vector<std::string>& arguments);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_COMMAND_LINE_H_
