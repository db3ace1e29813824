#include "cli/progress_line.h"

#include <cstdio>

namespace geoshift {

namespace {

std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
  return text;
}

}  // namespace

std::string FormatProgressLine(const BatchProgress& progress, int columns) {
  std::string line = "geoshift: " + std::to_string(progress.mapsDone) + "/" +
                     std::to_string(progress.maps) + " maps, " +
                     Megabytes(static_cast<double>(progress.bytesRead)) + "/" +
                     Megabytes(static_cast<double>(progress.bytes)) + " MB read";
  if (progress.seconds > 0) {
    line += ", " + Megabytes(static_cast<double>(progress.bytesRead) / progress.seconds) + " MB/s";
  }
  // One column is left free, so that a line as wide as the terminal never wraps.
  if (columns > 1 && line.size() >= static_cast<size_t>(columns)) {
    line.resize(static_cast<size_t>(columns - 1));
  }
  return line;
}

}  // namespace geoshift
