#include "print/picture_print.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "files/channels.h"
#include "print/picture_format.h"
#include "print/print_statements.h"
#include "print/print_test_files.h"
#include "run/run_state.h"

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
// formed digit by digit, with the line ends, and nothing else.
TEST_F(PicturePrintTest, PointLinesAcrossManyBuffersHoldTheDigitByDigitTexts) {
  std::mt19937_64 random(8128);
  std::uniform_real_distribution<double> longitude(-180.0, 180.0);
  std::uniform_real_distribution<double> latitude(-1200.0, 12000.0);  // some overflow
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    const double x = longitude(random);
    const double y = latitude(random);
    const bool lineEnds = i % 3 != 0;
    BeginPicturePrint(2, kCoordPicture);
    PrintPictureValue(x, ItemEnding::kStayOnLine);
    PrintPictureValue(y, lineEnds ? ItemEnding::kEndLine : ItemEnding::kStayOnLine);
    EndPicturePrint();
    expected += PictureFieldTextByDigits(x, kCoordField) + PictureFieldTextByDigits(y, kCoordField);
    if (lineEnds) expected += "\r\n";
  }
  EXPECT_EQ(ClosedOutput(), expected + "\x1a");
}

TEST_F(PicturePrintTest, AComputedValueBeyondTheDoubleRangeIsAnOverflow) {
  BeginPicturePrint(2, kCoordPicture);
  try {
    PrintComputedPictureValue(1e400L, ItemEnding::kEndLine);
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

class PicturePrintErrors : public ChannelFiles, public testing::WithParamInterface<PictureErrorCase> {};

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
                         testing::Values(PictureErrorCase{0, 50, 0x6201}, PictureErrorCase{256, 50, 0x6201},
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
