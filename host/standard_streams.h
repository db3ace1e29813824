#ifndef GEOSHIFT_HOST_STANDARD_STREAMS_H_
#define GEOSHIFT_HOST_STANDARD_STREAMS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace geoshift {

// The plain streams: what is written outside the console (notes, boxes, the terminal's last
// picture, a command line's output), and the descriptors a command line hands to a console
// host of its own.

// The standard streams' descriptors, for a console host that serves its console on them.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Standard streams in place of the host's, for what the program writes to them by the
// functions below. Abstract so that a test can take what is written, and say what kind of
// stream standard error is, without redirecting the process's own descriptors. Each
// operation is the function of the same meaning below.
class StandardStreams {
 public:
  virtual ~StandardStreams() = default;
  virtual bool WriteOutput(std::string_view bytes) = 0;
  virtual bool WriteError(std::string_view bytes) = 0;
  virtual bool ErrorIsTerminal() = 0;
  virtual int ErrorColumns() = 0;
};

// Installs replacement (nullptr: the process's own streams again) and returns the one it
// replaces (nullptr when those were the process's own), so that installing the result
// restores it. WriteStandardOutput, WriteStandardError, StandardErrorIsTerminal and
// StandardErrorColumns then use it; the descriptors handed to a console host, and a console
// host's own writes to them (console_io.h), stay the process's.
StandardStreams* ReplaceStandardStreams(StandardStreams* replacement);

// Writes the bytes as they are to any descriptor (a stream, a pipe, a file), to the end
// however the host splits the writes; false when they could not all be written.
bool WriteAllTo(int fd, std::string_view bytes);
bool WriteStandardOutput(std::string_view bytes);
bool WriteStandardError(std::string_view bytes);
// For a process whose standard output and error are pipes that its parent collects: the
// descriptors their text goes to instead once that reader has gone (the parent killed), so
// that what the process still says is not lost. Each is taken over (-1: none).
void SetStandardStreamStandIns(int out, int err);
bool StandardErrorIsTerminal();
// Whether standard input and standard output are both terminals: then the console can be
// drawn on them.
bool StandardInputAndOutputAreTerminals();
// Whether standard input is a terminal: someone types the answers there.
bool StandardInputIsTerminal();
// The terminal's width behind standard error, 0 when it has none.
int StandardErrorColumns();

// A descriptor to read the bytes from, up to their end (a pipe holding them); -1 when none
// could be made.
int InputHolding(std::string_view bytes);
// A descriptor that takes every byte written to it and keeps none; -1 when none.
int DiscardingOutput();

// The size of the file of that host name, nothing when it cannot be told.
std::optional<uint64_t> HostFileSize(const std::string& hostName);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_STANDARD_STREAMS_H_
