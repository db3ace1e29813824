#ifndef GEOSHIFT_CLI_PROGRESS_LINE_H_
#define GEOSHIFT_CLI_PROGRESS_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace geoshift {

// Where a batch stands, for its progress line.
struct BatchProgress {
  size_t mapsDone = 0;
  size_t maps = 0;
  uint64_t bytesRead = 0;
  uint64_t bytes = 0;
  double seconds = 0;  // since the batch began
};

// The progress line, at most columns wide (0: no limit): maps done of all, bytes read of
// all maps and the rate, e.g. "geoshift: 3/64 maps, 120.5/800.0 MB read, 45.2 MB/s".
std::string FormatProgressLine(const BatchProgress& progress, int columns);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_PROGRESS_LINE_H_
