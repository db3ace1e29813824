// Where chunks begin: found with the channel's own line reader, always where a line of the
// map begins when it is read from its start, and at an object's keyword line where one is
// near.
#include "parallel/chunk_start.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "files/channels.h"
#include "testing/channel_test_folder.h"

namespace geoshift {
namespace {

using namespace std::literals;

constexpr uint16_t kChannel = 1;

// The bytes as channel 1's file, in a folder of the test's own.
class ChunkStartTest : public ChannelTestFolder {
 protected:
  void Open(std::string_view bytes) {
    CloseChannels();
    const std::string path = Path("map.mif");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    OpenChannel(path, ChannelMode::kInput, 3, kChannel);
  }
  // Every offset where the reader begins a line, reading the file from its start, and the
  // one where it finds the end.
  std::set<uint64_t> LineStarts() {
    std::set<uint64_t> starts;
    RestartInputAt(kChannel, 0);
    std::string line;
    while (AtEndOfFile(kChannel) == 0) {
      starts.insert(ChannelReadOffset(kChannel));
      ReadLine(kChannel, line);
    }
    starts.insert(ChannelReadOffset(kChannel));
    return starts;
  }
};

TEST_F(ChunkStartTest, ObjectKeywordsInAnyLetterCase) {
  struct Case {
    std::string_view line;
    bool keyword;
  };
  const Case cases[] = {
      {"Region  2", true},
      {"region 1", true},
      {"  PLINE 3", true},
      {"Pline Multiple 2", true},
      {"\tLine 1 2 3 4", true},
      {"point 1 2", true},
      {"Arc 1 2 3 4", true},
      {"ELLIPSE 1 2 3 4", true},
      {"Text", true},
      {"    Pen (1,2,0)", false},
      {"Rect 1 2 3 4", false},
      {"Regions 2", false},
      {"Textual", false},
      {"", false},
      {"  ", false},
      {"Center 1 2", false},
      {"Multipoint 2", true},
      {"  multipoint 2", true},
      {"Multipoints 2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BeginsWithObjectKeyword(c.line), c.keyword) << c.line;
}

// One file, several targets: where the chunk meant to begin there begins.
TEST_F(ChunkStartTest, TheKeywordLineAfterTheLineOfTheTarget) {
  // Offsets:  0 "a1\r\n"  4 "Pen\r\n"  9 "Region 1\r\n"  19 "  2\r\n"  24 "x y\r"
  //          28 "x y\r"  32 "point 1 2\r\n"  43 "Brush\r\n"  50
  const std::string map = "a1\r\nPen\r\nRegion 1\r\n  2\r\nx y\rx y\rpoint 1 2\r\nBrush\r\n";
  Open(map);
  struct Case {
    uint64_t from;
    uint64_t searchBytes;
    uint64_t start;
  };
  const Case cases[] = {
      {0, 100, 9},    // the first keyword line from the file's start
      {4, 100, 9},    // a target at a line's start: that line is looked at
      {10, 100, 32},  // inside the keyword line: the next one
      {23, 100, 32},  // on the LF of a CR LF
      {27, 100, 32},  // on a lone CR
      {28, 100, 32},  // just after a lone CR
      {33, 100, 43},  // no keyword line after: the line after the target's
      {44, 100, 50},  // no line after: the file's end
      {50, 100, 50},  // at the end
      {60, 100, 50},  // past it
      {10, 5, 19},    // none within the search: the line after the target's
      {20, 0, 24},    //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChunkStartNear(kChannel, c.from, c.searchBytes), c.start)
        << "from " << c.from << ", search " << c.searchBytes;
  }
}

// A line far longer than any line the reader takes (a run of NULs, say) is not read to its
// end to find where the next chunk begins: no start is found in it, and the channel reads
// the whole file again afterwards.
TEST_F(ChunkStartTest, NoStartInsideALineLongerThanTheReaderLooks) {
  const std::string map = "Region 1\r\n" + std::string(300000, '\0') + "\r\nPoint 1 2\r\n";
  Open(map);
  EXPECT_EQ(ChunkStartNear(kChannel, 100, 1000), std::nullopt);
  EXPECT_EQ(ChunkStartNear(kChannel, map.size() - 30000, 1000), map.size() - 11);
  EXPECT_EQ(ChannelInputSize(kChannel), map.size());
}

// Seeded files of short lines with every kind of line end, NULs and 0x1A among them: every
// chunk start is where the reader begins a line reading from the start.
TEST_F(ChunkStartTest, EveryStartIsALineStartOfTheWholeFile) {
  const std::string_view pieces[] = {"Region 1", "  3", "1.5 2.5", "Pen (1,2,0)", "point 1 2",
                                     "x",        "",    "\x1a",    "a\0b"sv,      "text"};
  const std::string_view ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::string map;
    const int lines = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < lines; ++i) {
      map += pieces[random() % std::size(pieces)];
      map += ends[random() % std::size(ends)];
    }
    if (random() % 2 == 0) map += "\x1a";
    Open(map);
    const std::set<uint64_t> starts = LineStarts();
    for (uint64_t from = 0; from <= map.size(); ++from) {
      for (uint64_t search : {0u, 7u, 1000u}) {
        const std::optional<uint64_t> found = ChunkStartNear(kChannel, from, search);
        ASSERT_TRUE(found.has_value()) << "from " << from;
        const uint64_t start = *found;
        EXPECT_TRUE(starts.contains(start) || start == ChannelInputSize(kChannel))
            << "from " << from << " gave " << start << ": "
            << testing::PrintToString(map.substr(from >= 6 ? from - 6 : 0, 12));
        EXPECT_GE(start, from == 0 ? 0 : from - 1);
      }
    }
  }
}

}  // namespace
}  // namespace geoshift
