#include "driver/conversion_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/driver_state.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "testing/channel_test_folder.h"
#include "testing/scripted_console_host.h"

namespace geoshift {
namespace {

using data_loop_detail::ConvertNextDataLine;
using data_loop_detail::MayStartAnObject;
using data_loop_detail::TryCopyUnchangedLine;

// Lines the data loop copies unchanged, whatever way it takes them: styles and the kinds
// copied with their coordinates unmoved, in several indentations and letter cases, empty
// and blank lines, and a kind's word alone, which its handler never takes (it wants a blank
// after it) and the fast path leaves to the steps.
const std::string_view kCopiedLines[] = {
    "    Pen (1,2,0)",
    "    Brush (2,16777215,16777215)",
    "    Center 132.020648 41.163296",
    "Rect 132.02368 41.169071 132.015557 41.159637",
    "ROUNDRECT 1 2 3 4 0.5",
    "\tSymbol (35,0,12)",
    "  multipoint 3",
    "",
    " ",
    "   ",
    "Region",
    "  line",
    "Point",
    "ARC",
    "Ellipse",
};

// With every kind moved: lines copied unchanged (no kind's word alone, which would now stop
// the run for the kinds moved on request), and objects of those kinds, on one or more
// lines, which the fast path must leave to the steps.
const std::string_view kLinesWithEveryKindMoved[] = {
    "    Pen (1,2,0)",
    "    Brush (2,16777215,16777215)",
    "\tSymbol (35,0,12)",
    "",
    "   ",
    "Region",
    "  line",
    "Centers 1 2",
    "    Center 132.020648 41.163296",
    "\tcenter 1 2",
    "Rect 132.02368 41.169071 132.015557 41.159637",
    "ROUNDRECT 1 2 3 4 0.5",
    "Roundrect 1 2 3 4\n    0.5",
    "  multipoint 2\n1 2\n  3 4",
    "Collection 2\n  Region 1\n    1\n  1 2\n    Center 1 2\n\tPline 1\n  1 2",
    "  Label Line Simple 10.0 20.0",
};

// What one pass of the loop leaves that anything after it could see.
struct AfterLine {
  uint16_t statement;
  int starts;
  uint64_t lineNumber;
  uint64_t readOffset;
  uint16_t column;
  char lastByte;
  bool operator==(const AfterLine&) const = default;
};

class CopiedLines : public ChannelTestFolder {
 protected:
  void TearDown() override {
    TheConversionState().unmoved = {};
    ChannelTestFolder::TearDown();
  }

  // Seeded lines with all three line ends and now and then a long one, over many read
  // windows and output buffers.
  template <size_t kCount>
  void WriteSeededMap(const std::string_view (&lines)[kCount], std::string_view longLine) {
    std::mt19937_64 random(2718);
    std::ofstream out(Path("in.mif"), std::ios::binary);
    for (int i = 0; i < 60000; ++i) {
      if (random() % 500 == 0) {
        out << longLine << std::string(1 + random() % 30000, 'x');
      } else {
        // Each line of the choice ended its own way.
        std::string_view chosen = lines[random() % kCount];
        for (size_t end = chosen.find('\n'); end != std::string_view::npos;
             end = chosen.find('\n')) {
          out << chosen.substr(0, end) << "\r\n";
          chosen.remove_prefix(end + 1);
        }
        out << chosen;
      }
      const uint64_t end = random() % 8;
      out << (end == 0 ? "\n" : end == 1 ? "\r" : "\r\n");
    }
  }

  // The data loop over the whole map, the fast path tried first or never; what each pass
  // left, and the file written.
  std::string Run(bool tryFastPath, std::vector<AfterLine>& after, int& taken) {
    CloseChannels();
    std::filesystem::remove(Path("out.mif"));
    OpenChannel(Path("in.mif"), ChannelMode::kInput, 3, kInputChannel);
    OpenChannel(Path("out.mif"), ChannelMode::kOutput, 1, kOutputChannel);
    ConversionState& state = TheConversionState();
    state.unmoved = {};
    state.objectCounts = {};
    SetCurrentModule(kModuleName);
    while (AtEndOfFile(kInputChannel) == 0) {
      // The starts of each pass, counted where no servicing comes between.
      TheRunState().serviceCountdown = 1'000'000;
      if (tryFastPath && TryCopyUnchangedLine(state)) {
        ++taken;
      } else {
        ConvertNextDataLine(state);
      }
      const LinePosition position = ChannelLinePosition(kOutputChannel);
      after.push_back({TheRunState().statementNumber, 1'000'000 - TheRunState().serviceCountdown,
                       ChannelLineNumber(kInputChannel), ChannelReadOffset(kInputChannel),
                       position.column, position.lastByte});
    }
    CloseChannels();
    std::ifstream in(Path("out.mif"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The fast path held to the statements: the same file, and after every line the same
// statement, statement starts, line count, read position and output column, and the same
// unmoved lines counted; and it takes nearly every line.
TEST_F(CopiedLines, TheFastPathAgreesWithTheStatements) {
  WriteSeededMap(kCopiedLines, "  Center ");
  std::vector<AfterLine> stepsAfter, fastAfter;
  int stepsTaken = 0;
  int fastTaken = 0;
  const std::string steps = Run(false, stepsAfter, stepsTaken);
  const UnmovedLines stepsUnmoved = TheConversionState().unmoved;
  const std::string fast = Run(true, fastAfter, fastTaken);
  EXPECT_GT(steps.size(), 8 * 65536u);
  EXPECT_TRUE(fast == steps) << "the files differ";
  ASSERT_EQ(fastAfter.size(), stepsAfter.size());
  for (size_t line = 0; line < stepsAfter.size(); ++line) {
    ASSERT_TRUE(fastAfter[line] == stepsAfter[line]) << "after line " << line + 1;
  }
  EXPECT_EQ(TheConversionState().unmoved.counts, stepsUnmoved.counts);
  EXPECT_GT(stepsUnmoved.counts[0], 0u);
  EXPECT_GT(fastTaken, 35000);  // a third of the lines are a kind's word alone
}

// A map of copied lines that ends with a text cut off after its Justify line: with the fast
// path tried at every end test or never, the same file and the same state after every
// line, and the text ends with the angle line of an empty fifth line.
TEST_F(CopiedLines, TheFastPathAgreesAtATextCutOffByTheMapsEnd) {
  ScriptedConsole console;
  {
    std::ofstream out(Path("in.mif"), std::ios::binary);
    for (size_t i = 0; i < 3000; ++i) out << kCopiedLines[i % std::size(kCopiedLines)] << "\r\n";
    out << "Text\r\n    \"A\"\r\n    1 2 3 4\r\n    Font (\"Arial\",0,9,0)\r\n    Justify left\r\n";
  }
  std::vector<AfterLine> stepsAfter, fastAfter;
  int stepsTaken = 0;
  int fastTaken = 0;
  const std::string steps = Run(false, stepsAfter, stepsTaken);
  const std::string fast = Run(true, fastAfter, fastTaken);
  EXPECT_TRUE(fast == steps) << "the files differ";
  ASSERT_EQ(fastAfter.size(), stepsAfter.size());
  for (size_t line = 0; line < stepsAfter.size(); ++line) {
    ASSERT_TRUE(fastAfter[line] == stepsAfter[line]) << "after line " << line + 1;
  }
  EXPECT_GT(fastTaken, 1000);
  constexpr std::string_view kEnding = "    Justify left\r\n    Angle     0.0\r\n\x1a";
  ASSERT_GE(steps.size(), kEnding.size());
  EXPECT_EQ(steps.substr(steps.size() - kEnding.size()), kEnding);
}

// The same with every kind moved, on a map that holds those kinds among the copied lines:
// the fast path takes no line of theirs, and their handlers convert the same objects
// either way, none of their lines counted as unmoved.
TEST_F(CopiedLines, TheFastPathAgreesWithTheStatementsWhenEveryKindIsMoved) {
  ScriptedConsole console;
  ConversionState& state = TheConversionState();
  state.moveAllObjects = true;
  state.transform = TransformParams{0, 0, 0.5, -0.25, 0, 1, 1, 0, 1, true};
  WriteSeededMap(kLinesWithEveryKindMoved, "    Pen ");
  std::vector<AfterLine> stepsAfter, fastAfter;
  int stepsTaken = 0;
  int fastTaken = 0;
  const std::string steps = Run(false, stepsAfter, stepsTaken);
  const ObjectCounts stepsObjects = state.objectCounts;
  const std::string fast = Run(true, fastAfter, fastTaken);
  state.moveAllObjects = false;
  state.transform = {};
  EXPECT_TRUE(fast == steps) << "the files differ";
  ASSERT_EQ(fastAfter.size(), stepsAfter.size());
  for (size_t line = 0; line < stepsAfter.size(); ++line) {
    ASSERT_TRUE(fastAfter[line] == stepsAfter[line]) << "after line " << line + 1;
  }
  EXPECT_EQ(state.objectCounts, stepsObjects);
  EXPECT_GT(stepsObjects[kRectCount], 0u);
  EXPECT_GT(stepsObjects[kCollectionCount], 0u);
  EXPECT_EQ(state.unmoved.counts, UnmovedLines{}.counts);
  EXPECT_NE(steps.find("    Center  132.5206480  40.9132960\r\n"), std::string::npos);
  EXPECT_GT(fastTaken, 20000);  // the copied lines
}

// Where the steps might do more than copy the line, the fast path declines with nothing
// done: a held line, a line of another module, and any line whose first word is a kind's.
TEST_F(CopiedLines, TheFastPathLeavesWhatTheStepsMustDo) {
  { std::ofstream(Path("in.mif"), std::ios::binary) << "    Pen (1,2,0)\r\nPen\r\nRest\r\n"; }
  OpenChannel(Path("in.mif"), ChannelMode::kInput, 3, kInputChannel);
  OpenChannel(Path("out.mif"), ChannelMode::kOutput, 1, kOutputChannel);
  ConversionState& state = TheConversionState();
  SetCurrentModule(kModuleName);
  ConvertNextDataLine(state);  // the first read fills the window
  SetCurrentModule("OTHER");
  EXPECT_FALSE(TryCopyUnchangedLine(state));
  SetCurrentModule(kModuleName);
  state.heldLine = "Brush (1,2,3)";
  state.lineHeld = true;
  EXPECT_FALSE(TryCopyUnchangedLine(state));
  state.lineHeld = false;
  state.heldLine.clear();
  EXPECT_EQ(ChannelLineNumber(kInputChannel), 1u);
  EXPECT_EQ(ChannelReadOffset(kInputChannel), 17u);
  EXPECT_TRUE(TryCopyUnchangedLine(state));
  EXPECT_EQ(ChannelLineNumber(kInputChannel), 2u);
  EXPECT_EQ(ChannelReadOffset(kInputChannel), 22u);

  for (const std::string_view field : {"Region ", "pline ", "Pline", "LINE ", "Point ", "arc ",
                                       "Ellipse ", "Text", "TEXT ", "text"}) {
    EXPECT_TRUE(MayStartAnObject(field)) << field;
  }
  for (const std::string_view field :
       {"Pen ", "Center ", "Rect ", "Regions ", "Tex", "", " ", "Multiple ", "Plines "}) {
    EXPECT_FALSE(MayStartAnObject(field)) << field;
  }
}

}  // namespace
}  // namespace geoshift
