#include "print/picture_print.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "files/channels.h"
#include "numeric/picture_format.h"
#include "print/print_statements.h"
#include "testing/print_test_files.h"
#include "testing/raised_by.h"

namespace geoshift {
namespace {

using PicturePrintTest = ChannelFiles;

TEST_F(PicturePrintTest, ValuesFollowTheKeywordOnOneLine) {
  BeginChannelPrint(2);
  PrintItem("Point ", ItemEnding::kStayOnLine);
  EndPrint();
  BeginPicturePrint(2, kCoordPicture);
  PrintPictureValue(139.7671234567, ItemEnding::kStayOnLine);
  PrintPictureValue(35.68123456, ItemEnding::kEndLine);
  EndPicturePrint();
  BeginPicturePrint(2, kAnglePicture);
  PrintComputedPictureValue(45.0L, ItemEnding::kEndLine);
  EndPicturePrint();
  EXPECT_EQ(ClosedOutput(), "Point  139.7671235  35.6812346\r\n    45.0\r\n\x1a");
}

TEST_F(PicturePrintTest, TheColumnCountsTheFieldsAndTheLineEndResetsIt) {
  BeginPicturePrint(2, kCoordPicture);
  PrintPictureValue(1, ItemEnding::kStayOnLine);
  EXPECT_EQ(ChannelLinePosition(2).column, 12);
  PrintPictureValue(2, ItemEnding::kEndLine);
  EXPECT_EQ(ChannelLinePosition(2).column, 0);
  EndPicturePrint();
}

// Seeded: points printed as the map's point lines are, over many buffers' worth, so that
// items are formed in place across every buffer boundary: the file holds each value's text
// formed digit by digit, a blank before each that would run into the byte before it, the
// line ends, and nothing else.
TEST_F(PicturePrintTest, PointLinesAcrossManyBuffersHoldTheDigitByDigitTexts) {
  std::mt19937_64 random(8128);
  std::uniform_real_distribution<double> longitude(-180.0, 180.0);
  std::uniform_real_distribution<double> latitude(-1200.0, 12000.0);  // some overflow
  std::string expected;
  // A text that does not start with a blank gets one when it follows a byte on the line.
  auto append = [&expected](const std::string& text) {
    const bool lineStart = expected.empty() || expected.back() == '\n';
    if (!lineStart && expected.back() != ' ' && text[0] != ' ') expected += ' ';
    expected += text;
  };
  for (int i = 0; i < 30000; ++i) {
    const double x = longitude(random);
    const double y = latitude(random);
    const bool lineEnds = i % 3 != 0;
    BeginPicturePrint(2, kCoordPicture);
    PrintPictureValue(x, ItemEnding::kStayOnLine);
    PrintPictureValue(y, lineEnds ? ItemEnding::kEndLine : ItemEnding::kStayOnLine);
    EndPicturePrint();
    append(PictureFieldText(x, kCoordField));
    append(PictureFieldText(y, kCoordField));
    if (lineEnds) expected += "\r\n";
  }
  EXPECT_EQ(ClosedOutput(), expected + "\x1a");
}

// Seeded: point lines printed by PrintPicturePair, over many buffers' worth and with the
// templates changing now and then (the map's two, and one with literal text that takes the
// general way), give the file and the column that the same statements give step by step.
TEST_F(PicturePrintTest, PicturePairsPrintAsTheirStatementsStepByStep) {
  const std::string_view pictures[] = {kCoordPicture, kCoordPicture, kCoordPicture, kAnglePicture,
                                       "x=####.## "};
  auto run = [this, &pictures](bool asPairs, std::vector<uint16_t>& columns) {
    std::mt19937_64 random(2718);
    std::uniform_real_distribution<double> coordinates(-1200.0, 12000.0);  // some overflow
    CloseChannels({2});
    std::filesystem::remove(OutputPath());
    OpenChannel(OutputPath(), ChannelMode::kOutput, 1, 2);
    for (int i = 0; i < 30000; ++i) {
      const std::string_view picture = pictures[(random() >> 3) % 64 < 60 ? 0 : random() % 5];
      double first = coordinates(random);
      double second = coordinates(random);
      if (random() % 512 == 0) first = random() % 2 ? 0.0 : 1e-9;
      if (random() % 512 == 0) second = random() % 2 ? double{NAN} : -double{INFINITY};
      const ItemEnding ending = random() % 4 == 0 ? ItemEnding::kStayOnLine : ItemEnding::kEndLine;
      if (asPairs) {
        PrintPicturePair(2, picture, first, second, ending);
      } else {
        BeginPicturePrint(2, picture);
        PrintPictureValue(first, ItemEnding::kStayOnLine);
        PrintPictureValue(second, ending);
        EndPicturePrint();
      }
      columns.push_back(ChannelLinePosition(2).column);
    }
    return ClosedOutput();
  };
  std::vector<uint16_t> stepColumns, pairColumns;
  const std::string stepByStep = run(false, stepColumns);
  const std::string pairs = run(true, pairColumns);
  EXPECT_GT(stepByStep.size(), 4 * 65536u);
  EXPECT_TRUE(pairs == stepByStep) << "the files differ";
  EXPECT_TRUE(pairColumns == stepColumns) << "the columns differ";
}

// The point line's fast path held to the statement steps: seeded point lines, the
// templates changing now and then, over many buffers' worth, printed by TryPrintPointLine
// where it takes them and by the steps where it declines, give the file and the columns
// the steps alone give; and it takes most of them.
using TryPrintPointLineTest = ChannelFiles;

TEST_F(TryPrintPointLineTest, AgreesWithTheStatementStepsOnSeededLines) {
  const std::string_view pictures[] = {kCoordPicture, kAnglePicture, "x=####.## "};
  int taken = 0;
  auto run = [this, &pictures, &taken](bool tryFirst, std::vector<uint16_t>& columns) {
    std::mt19937_64 random(3141);
    std::uniform_real_distribution<double> coordinates(-1200.0, 12000.0);  // some overflow
    CloseChannels({2});
    std::filesystem::remove(OutputPath());
    OpenChannel(OutputPath(), ChannelMode::kOutput, 1, 2);
    for (int i = 0; i < 30000; ++i) {
      const std::string_view picture = pictures[random() % 16 != 0 ? 0 : random() % 3];
      double first = coordinates(random);
      double second = coordinates(random);
      if (random() % 64 == 0) first = random() % 2 ? 0.0 : -0.5;
      if (random() % 256 == 0) second = random() % 2 ? double{NAN} : -double{INFINITY};
      const ItemEnding ending = random() % 4 == 0 ? ItemEnding::kStayOnLine : ItemEnding::kEndLine;
      if (tryFirst && TryPrintPointLine(2, picture, first, second, ending)) {
        ++taken;
      } else {
        BeginPicturePrint(2, picture);
        PrintPictureValue(first, ItemEnding::kStayOnLine);
        PrintPictureValue(second, ending);
        EndPicturePrint();
      }
      columns.push_back(ChannelLinePosition(2).column);
    }
    return ClosedOutput();
  };
  std::vector<uint16_t> stepColumns, fastColumns;
  const std::string steps = run(false, stepColumns);
  const std::string fast = run(true, fastColumns);
  EXPECT_GT(steps.size(), 4 * 65536u);
  EXPECT_TRUE(fast == steps) << "the files differ";
  EXPECT_TRUE(fastColumns == stepColumns) << "the columns differ";
  EXPECT_GT(taken, 15000);
}

// Where the steps might do anything but write the two fixed texts, the fast path declines
// and leaves everything as it was: the file, the column, the statement.
TEST_F(TryPrintPointLineTest, DeclinesWhatTheStepsMustDo) {
  BeginPicturePrint(2, kCoordPicture);  // the coordinate picture held
  EndPicturePrint();
  const struct {
    uint16_t channel;
    std::string_view picture;
    double first;
    double second;
  } cases[] = {
      {2, kAnglePicture, 139.5, 35.5},  // another template
      {2, "####.######", 139.5, 35.5},  // another template, as long
      {1, kCoordPicture, 139.5, 35.5},  // an input channel
      {3, kCoordPicture, 139.5, 35.5},  // nothing open
      {0, kCoordPicture, 139.5, 35.5},
      {256, kCoordPicture, 139.5, 35.5},
      {2, kCoordPicture, 0.5, 35.5},  // below 1: the general text
      {2, kCoordPicture, 139.5, -0.25},
      {2, kCoordPicture, 0.0, 35.5},
      {2, kCoordPicture, 12345.6, 35.5},  // overflows
      {2, kCoordPicture, 139.5, -1000.0},
      {2, kCoordPicture, 9999.99999996, 35.5},  // overflows once rounded
      {2, kCoordPicture, double{NAN}, 35.5},
      {2, kCoordPicture, 139.5, double{INFINITY}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(TryPrintPointLine(c.channel, c.picture, c.first, c.second, ItemEnding::kEndLine))
        << c.channel << " " << c.picture << " " << c.first << " " << c.second;
  }
  EXPECT_EQ(ChannelLinePosition(2).column, 0);
  // An angle print leaves its template held: the next point line goes the steps' way once.
  BeginPicturePrint(2, kAnglePicture);
  EndPicturePrint();
  EXPECT_FALSE(TryPrintPointLine(2, kCoordPicture, 139.5, 35.5, ItemEnding::kEndLine));
  EXPECT_EQ(ClosedOutput(), "\x1a");
}

// A pair on a channel that refuses it raises what the statement's own steps raise.
TEST_F(PicturePrintTest, APicturePairOnARefusingChannelRaisesAsItsSteps) {
  for (const uint16_t channel : {uint16_t{0}, uint16_t{256}, uint16_t{3}, uint16_t{1}}) {
    const UnhandledRunError steps = RaisedBy([channel] {
      BeginPicturePrint(channel, kCoordPicture);
      PrintPictureValue(1, ItemEnding::kStayOnLine);
    });
    const UnhandledRunError pair = RaisedBy(
        [channel] { PrintPicturePair(channel, kCoordPicture, 1, 2, ItemEnding::kEndLine); });
    EXPECT_NE(steps.error, 0) << channel;
    EXPECT_EQ(pair.error, steps.error) << channel;
    EXPECT_EQ(pair.location, steps.location) << channel;
  }
}

TEST_F(PicturePrintTest, AComputedValueBeyondTheDoubleRangeIsAnOverflow) {
  BeginPicturePrint(2, kCoordPicture);
  try {
    // Read at run time: a constant the compiler converts itself raises no flag.
    volatile long double beyond = 1e400L;
    PrintComputedPictureValue(beyond, ItemEnding::kEndLine);
    FAIL() << "an infinite value was printed";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 6);
  }
  EndPicturePrint();
  EXPECT_EQ(ClosedOutput(), "\x1a");  // nothing was written
}

struct PictureErrorCase {
  uint16_t channel;
  uint16_t error;
  LocationCode location;
};

class PicturePrintErrors : public ChannelFiles,
                           public testing::WithParamInterface<PictureErrorCase> {};

TEST_P(PicturePrintErrors, AreRaisedAtTheOpening) {
  try {
    BeginPicturePrint(GetParam().channel, kCoordPicture);
    FAIL() << "channel " << GetParam().channel << " accepted";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, GetParam().error);
    EXPECT_EQ(e.location, GetParam().location);
  }
}

INSTANTIATE_TEST_SUITE_P(Picture, PicturePrintErrors,
                         testing::Values(PictureErrorCase{0, 50, 0x6201},
                                         PictureErrorCase{256, 50, 0x6201},
                                         PictureErrorCase{3, 57, 0x6202}));

TEST_F(PicturePrintTest, EachEntryNamesItselfWhenTheWriteIsRefused) {
  BeginPicturePrint(1, kCoordPicture);
  try {
    PrintPictureValue(1, ItemEnding::kEndLine);
    FAIL() << "wrote to an input channel";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 51);
    EXPECT_EQ(e.location, 0x5F03);
  }
  try {
    PrintComputedPictureValue(1, ItemEnding::kEndLine);
    FAIL() << "wrote to an input channel";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 51);
    EXPECT_EQ(e.location, 0x6003);
  }
  EndPicturePrint();
}

TEST_F(PicturePrintTest, APictureWithoutANumericFieldIsRefused) {
  BeginPicturePrint(2, "abc");
  try {
    PrintPictureValue(1, ItemEnding::kEndLine);
    FAIL() << "printed without a field";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 5);
    EXPECT_EQ(e.location, 0x5F02);
  }
  BeginPicturePrint(2, "!");
  try {
    PrintPictureValue(1, ItemEnding::kEndLine);
    FAIL() << "printed into a text field";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 13);
  }
  EndPicturePrint();
}

}  // namespace
}  // namespace geoshift
