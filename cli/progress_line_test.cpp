/*
 * Checks the exact text of the progress line: unlimited, cut to a width, and without a rate.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(FormatProgressLine, MapsBytesAndRateWithinTheWidth) {
  // 120'450'000 bytes in 2.0 seconds make 60.225 MB/s, shown as 60.2.
  BatchProgress progress{3, 64, 120'450'000, 800'000'000, 2.0};
  EXPECT_EQ(FormatProgressLine(progress, 0), "geoshift: 3/64 maps, 120.5/800.0 MB read, 60.2 MB/s");
  EXPECT_EQ(FormatProgressLine(progress, 20), "geoshift: 3/64 maps");  // 19 columns
  progress.seconds = 0;
  EXPECT_EQ(FormatProgressLine(progress, 0), "geoshift: 3/64 maps, 120.5/800.0 MB read");
}

}  // namespace
}  // namespace geoshift
