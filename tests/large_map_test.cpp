// A map larger than 4 GiB: offsets and sizes past 2^32 neither wrap nor stop short. The map
// is a sparse file, so it takes no room on the disk: the sample's header up to its Data
// line, then 4.5 GiB of NUL bytes, then the line end, the sample's objects after it. The
// line rules drop every NUL, so the NULs and that line end make the empty line that ends the
// header, and the conversion is the sample's, byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/map_run.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

TEST(LargeMap, AMapPast4GiBConvertsWithEveryPositionRight) {
  constexpr uint64_t kPadding = 9ull << 29;  // 4.5 GiB
  const std::string sample = ReadSourceFile("examples/town.mif");
  const std::string dataLine = "Data\r\n";
  const size_t data = sample.find(dataLine + "\r\n");
  ASSERT_NE(data, std::string::npos);
  MapFolder folder;
  const std::filesystem::path map = folder.path() / "town.mif";
  {
    std::ofstream out(map, std::ios::binary);
    out << sample.substr(0, data + dataLine.size());
    out.seekp(static_cast<std::streamoff>(kPadding), std::ios::cur);
    out << sample.substr(data + dataLine.size());
  }
  struct stat info {};
  ASSERT_EQ(stat(map.c_str(), &info), 0);
  ASSERT_GT(static_cast<uint64_t>(info.st_size), 1ull << 32);
  if (static_cast<uint64_t>(info.st_blocks) * 512 > (64u << 20)) {
    GTEST_SKIP() << "the temporary folder's file system keeps no sparse files";
  }
  const RunResult run = folder.Run(SampleAnswers("town"));
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""),
                        ReadSourceFile("tests/fixtures/town_new.mif")));
}

}  // namespace
}  // namespace geoshift::testing
