/*
 * Checks the plain print statements on a scripted console and on file channels. The console tests
 * compare the separate pieces handed to the host, so they see where a line break is inserted. The
 * channel tests compare the closed file's bytes and the line position kept after each item. A
 * seeded run prints the same lines with and without TryPrintLine and expects no difference. The
 * error tests pin both the number and the location, which tells the opening's refusals from the
 * item's.
 */
#include "print/print_statements.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "files/channels.h"
#include "testing/print_test_files.h"
#include "testing/scripted_console_host.h"

namespace geoshift {
namespace {

// Makes a whole statement for each item, so a line continued over several calls depends on the
// column the console keeps between statements.
void ConsolePrint(std::string_view text, ItemEnding ending) {
  BeginConsolePrint();
  PrintItem(text, ending);
  EndPrint();
}

class ConsolePrintTest : public testing::Test {
 protected:
  void SetUp() override { TheRunState() = RunState{}; }
  ScriptedConsole console;
  std::vector<std::string>& outputs() { return console.host->outputs; }
};

TEST_F(ConsolePrintTest, ALineIsHandedOverWithItsLineEndInOnePiece) {
  ConsolePrint("banner", ItemEnding::kEndLine);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"banner\r\n"}));
}

// Eleven items of 7 bytes reach column 77; a twelfth would reach 84, past the width, so
// PrintToConsole writes a line end first and the item then stands at column 7.
TEST_F(ConsolePrintTest, TheTwelfthKeywordStartsANewLine) {
  for (int i = 0; i < 11; ++i) ConsolePrint("Region ", ItemEnding::kStayOnLine);
  EXPECT_EQ(outputs().size(), 11u);
  EXPECT_EQ(console.window->GetLinePosition().column, 77);
  ConsolePrint("Region ", ItemEnding::kStayOnLine);
  ASSERT_EQ(outputs().size(), 13u);
  EXPECT_EQ(outputs()[11], "\r\n");  // a hand-over of its own
  EXPECT_EQ(outputs()[12], "Region ");
  EXPECT_EQ(console.window->GetLinePosition().column, 7);
}

// 73 + 7 = 80 just fills the line: the break comes only when the sum is greater than the width, so
// there are two hand-overs and no line end between them.
TEST_F(ConsolePrintTest, AnItemOfExactlyTheRoomLeftStaysOnTheLine) {
  ConsolePrint(std::string(73, 'x'), ItemEnding::kStayOnLine);
  ConsolePrint("Region ", ItemEnding::kStayOnLine);
  EXPECT_EQ(outputs().size(), 2u);
}

// At column 0 a break would only add an empty line, so even an item wider than the console goes
// out whole.
TEST_F(ConsolePrintTest, AnItemAtTheStartOfALineIsNeverBroken) {
  ConsolePrint(std::string(100, 'x'), ItemEnding::kEndLine);
  EXPECT_EQ(outputs(), (std::vector<std::string>{std::string(100, 'x') + "\r\n"}));
}

TEST_F(ConsolePrintTest, AnEmptyItemThatStaysOnTheLineHandsOverNothing) {
  ConsolePrint("", ItemEnding::kStayOnLine);
  EXPECT_TRUE(outputs().empty());
}

TEST(ConsolePrintWithoutConsole, RaisesError1000) {
  TheRunState() = RunState{};
  SetCurrentConsole(nullptr);
  try {
    BeginConsolePrint();
    FAIL() << "printed without a console";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 1000);
    EXPECT_EQ(e.location, 0x5201);
  }
}

using ChannelPrintTest = ChannelFiles;

TEST_F(ChannelPrintTest, ItemsReachTheFileByteForByte) {
  BeginChannelPrint(2);
  PrintItem("Line ", ItemEnding::kStayOnLine);
  PrintItem("a\tb\x82\xa0", ItemEnding::kEndLine);
  EndPrint();
  BeginChannelPrint(2);
  PrintItem("", ItemEnding::kEndLine);
  EndPrint();
  EXPECT_EQ(ClosedOutput(), "Line a\tb\x82\xa0\r\n\r\n\x1a");
}

// A line's fast path held to the statement: seeded lines of every length up to 40 KB, some
// after text left open on the line, over many buffers' worth, printed by TryPrintLine where
// it takes them and by the statement where it declines, give the file, the column and the
// line's last byte that the statement alone gives; and it takes nearly all of them.
TEST_F(ChannelPrintTest, TheLinesFastPathAgreesWithTheStatement) {
  int taken = 0;
  auto run = [this, &taken](bool tryFirst, std::vector<LinePosition>& positions) {
    // Both runs start from the same seed, and every draw comes before the choice of path. A draw
    // made inside only one branch would give the runs different lines.
    std::mt19937 random(4242);
    CloseChannels({2});
    std::filesystem::remove(OutputPath());
    OpenChannel(OutputPath(), ChannelMode::kOutput, 1, 2);
    for (int i = 0; i < 20000; ++i) {
      if (random() % 4 == 0) {
        BeginChannelPrint(2);
        PrintItem("Pen ", ItemEnding::kStayOnLine);
        EndPrint();
      }
      const size_t length = random() % 64 == 0 ? random() % 40000 : random() % 40;
      const std::string line(length, static_cast<char>('a' + random() % 26));
      // A declined call has written nothing, so the statement below prints the whole line without
      // doubling any of it.
      if (tryFirst && TryPrintLine(2, line)) {
        ++taken;
      } else {
        BeginChannelPrint(2);
        PrintItem(line, ItemEnding::kEndLine);
        EndPrint();
      }
      positions.push_back(ChannelLinePosition(2));
    }
    return ClosedOutput();
  };
  std::vector<LinePosition> stepPositions, fastPositions;
  const std::string steps = run(false, stepPositions);
  const std::string fast = run(true, fastPositions);
  EXPECT_GT(steps.size(), 8 * 65536u);
  // Compared as a bool so that a mismatch does not print both files, which run to megabytes.
  EXPECT_TRUE(fast == steps) << "the files differ";
  ASSERT_EQ(fastPositions.size(), stepPositions.size());
  for (size_t i = 0; i < stepPositions.size(); ++i) {
    ASSERT_EQ(fastPositions[i].column, stepPositions[i].column) << "after line " << i;
    ASSERT_EQ(fastPositions[i].lastByte, stepPositions[i].lastByte) << "after line " << i;
  }
  // Without this count, a fast path that always declined would pass every comparison above.
  EXPECT_GT(taken, 15000);
  // An input channel and a closed one are the statement's to refuse.
  EXPECT_FALSE(TryPrintLine(1, "line"));
  EXPECT_FALSE(TryPrintLine(3, "line"));
}

TEST_F(ChannelPrintTest, TheChannelKeepsItsColumn) {
  BeginChannelPrint(2);
  // Two letters, a tab to column 8 and one more letter give 9. In the next item only the y after
  // the CR counts, giving 1.
  PrintItem("ab\tc", ItemEnding::kStayOnLine);
  EXPECT_EQ(ChannelLinePosition(2).column, 9);
  PrintItem("x\ry", ItemEnding::kStayOnLine);
  EXPECT_EQ(ChannelLinePosition(2).column, 1);
  PrintItem("z", ItemEnding::kEndLine);
  EXPECT_EQ(ChannelLinePosition(2).column, 0);
  EXPECT_EQ(ChannelLinePosition(2).width, 0);
}

struct ChannelErrorCase {
  uint16_t channel;
  uint16_t error;
  LocationCode location;
};

class ChannelPrintErrors : public ChannelFiles,
                           public testing::WithParamInterface<ChannelErrorCase> {};

TEST_P(ChannelPrintErrors, AreRaisedAtTheOpening) {
  try {
    BeginChannelPrint(GetParam().channel);
    // FAIL returns from the test instead of throwing, so the catch below sees only the raised
    // error.
    FAIL() << "channel " << GetParam().channel << " accepted";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, GetParam().error);
    EXPECT_EQ(e.location, GetParam().location);
  }
}

// The range is tested before openness: 0 and 256 lie outside 1 to 255 and give 50, while 3 is a
// valid number with nothing open and gives 57.
INSTANTIATE_TEST_SUITE_P(Print, ChannelPrintErrors,
                         testing::Values(ChannelErrorCase{0, 50, 0x5301},
                                         ChannelErrorCase{256, 50, 0x5301},
                                         ChannelErrorCase{3, 57, 0x5302}));

TEST_F(ChannelPrintTest, AnInputChannelRefusesTheFirstItem) {
  BeginChannelPrint(1);  // accepted: the mode is tested at the write
  try {
    PrintItem("x", ItemEnding::kEndLine);
    FAIL() << "wrote to an input channel";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 51);
    EXPECT_EQ(e.location, 0x5703);
  }
}

}  // namespace
}  // namespace geoshift
