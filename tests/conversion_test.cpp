// End-to-end conversions through the real executable: small maps in, the exact bytes of
// the converted map out. Every expected coordinate is worked out by hand from the input
// and the transformation (identity, exact translations and scale factors, or points at
// the reference point, so that the results are exact decimals).
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "text/number_parse.h"

namespace geoshift::testing {
namespace {

const std::string kHeader = CrLf(
    {"Version 300", "Charset \"WindowsJapanese\"", "Columns 1", "  Name Char(20)", "Data", ""});

// A map: the header, then the data lines.
std::string Map(const std::vector<std::string_view>& dataLines) {
  return kHeader + CrLf(dataLines);
}
// What the converted map holds: the header, the lines, and the closing 0x1A.
std::string Converted(const std::vector<std::string_view>& dataLines) {
  return Map(dataLines) + "\x1a";
}

// The console's line of object keywords, right after the data phase message.
const std::string kDataStart = "\x83\x66\x81\x5b\x83\x5e\x8f\x88\x97\x9d\x8a\x4a\x8e\x6e\r\n";

class Conversion : public ::testing::Test {
 protected:
  // Converts town.mif holding the data lines with the answers given.
  RunResult Convert(const std::vector<std::string_view>& dataLines,
                    const std::string& answers = IdentityAnswers("town")) {
    folder.Write("town.mif", Map(dataLines));
    return folder.Run(answers);
  }
  std::string Output() const { return folder.Read("town_new.mif").value_or("<no file>"); }

  MapFolder folder;
};

TEST_F(Conversion, RegionCopiesItsCountLinesAndMapsEveryPoint) {
  RunResult run = Convert({"Region  2", "  3", "139.5 35.25", "139.75 35.5", "139.125 35.375",
                           "  4", "139 35", "139.5 35", "139.5 35.5", "139 35.5", "    Pen (1,2,0)",
                           "    Brush (2,16777215,16777215)", "    Center 139.25 35.25"});
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_EQ(
      Output(),
      Converted({"Region  2", "  3", " 139.5000000  35.2500000", " 139.7500000  35.5000000",
                 " 139.1250000  35.3750000", "  4", " 139.0000000  35.0000000",
                 " 139.5000000  35.0000000", " 139.5000000  35.5000000", " 139.0000000  35.5000000",
                 "    Pen (1,2,0)", "    Brush (2,16777215,16777215)", "    Center 139.25 35.25"}));
  EXPECT_NE(run.console.find(kDataStart + "Region "), std::string::npos);
}

// Short fields are read with double precision: the identity writes back what was read.
TEST_F(Conversion, ShortCoordinatesKeepTheirValue) {
  Convert({"Pline 3", "139.5 35.1", "139.7671234 35.6895", "0.1 123.45"});
  EXPECT_EQ(Output(), Converted({"Pline 3", " 139.5000000  35.1000000", " 139.7671234  35.6895000",
                                 "   0.1000000 123.4500000"}));
}

// A point line with one field or three is no point line: see tests/real_maps_test.cpp.
TEST_F(Conversion, PointLinesWithRepeatedAndLeadingBlanks) {
  Convert({"Pline  3", "1   2", "  -35.5   0.5", "3 4  "});
  EXPECT_EQ(Output(), Converted({"Pline  3", "   1.0000000   2.0000000", " -35.5000000   0.5000000",
                                 "   3.0000000   4.0000000"}));
}

TEST_F(Conversion, PlineMultipleCopiesEachSectionCount) {
  RunResult run = Convert(
      {"Pline Multiple 2", "  2", "1 2", "3 4", "  3", "5 6", "7 8", "9 10", "    Pen (1,2,0)"});
  EXPECT_EQ(Output(),
            Converted({"Pline Multiple 2", "  2", "   1.0000000   2.0000000",
                       "   3.0000000   4.0000000", "  3", "   5.0000000   6.0000000",
                       "   7.0000000   8.0000000", "   9.0000000  10.0000000", "    Pen (1,2,0)"}));
  EXPECT_NE(run.console.find(kDataStart + "Pline Multiple "), std::string::npos);
}

TEST_F(Conversion, IndentedKeywordIsHandledAndIndentedStyleLinesCopied) {
  Convert({"  Region  1", "  1", "1 2", "    Pen (1,2,0)"});
  EXPECT_EQ(Output(),
            Converted({"  Region  1", "  1", "   1.0000000   2.0000000", "    Pen (1,2,0)"}));
}

TEST_F(Conversion, LinePointArcAndEllipseAreRewrittenOnTheirKeywordLine) {
  RunResult run = Convert({
      "Line 139.5 35.25 139.75 35.5",
      "   Line   1  2  3  4",  // leading and repeated blanks are not kept
      "Line 1 2 3 4 5",        // a fifth number is ignored
      "Point 139.5 35.25", "    Symbol (35,0,12)", "Arc 139.5 35.25 139.75 35.5 90 180",
      "Arc 0 0 1 1 359.96 -30",  // rounds up to 360.0; below 0 gets 360 once
      "Ellipse 139.5 35.25 139.75 35.5",
      "Ellipse 139.75 35.5 139.5 35.25",  // corners in the other order
  });
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_EQ(Output(), Converted({
                          "Line  139.5000000  35.2500000 139.7500000  35.5000000",
                          "Line    1.0000000   2.0000000   3.0000000   4.0000000",
                          "Line    1.0000000   2.0000000   3.0000000   4.0000000",
                          "Point  139.5000000  35.2500000",
                          "    Symbol (35,0,12)",
                          "Arc  139.5000000  35.2500000 139.7500000  35.5000000    90.0   180.0",
                          "Arc    0.0000000   0.0000000   1.0000000   1.0000000   360.0   330.0",
                          "Ellipse  139.5000000  35.2500000 139.7500000  35.5000000",
                          "Ellipse  139.5000000  35.2500000 139.7500000  35.5000000",
                      }));
  EXPECT_NE(run.console.find(kDataStart + "Line Line Line Point Arc Arc Ellipse Ellipse "),
            std::string::npos);
}

// Arc angles get the rotation added and 360 once when negative, with no upper bound; the
// box corners lie on the reference point, so they stay at 0 whatever the angle.
TEST_F(Conversion, ArcAnglesTurnWithTheRotation) {
  Convert({"Arc 0 0 0 0 0 90", "Arc 0 0 0 0 350 -60"},
          Answers("town", "0", "0", "0", "0", "30", "1", "1"));
  EXPECT_EQ(Output(), Converted({
                          "Arc    0.0000000   0.0000000   0.0000000   0.0000000    30.0   120.0",
                          "Arc    0.0000000   0.0000000   0.0000000   0.0000000   380.0   330.0",
                      }));
}

TEST_F(Conversion, ArcAngleBelowMinus360StaysNegative) {
  Convert({"Arc 0 0 0 0 50 -300"}, Answers("town", "0", "0", "0", "0", "-100", "1", "1"));
  EXPECT_EQ(Output(), Converted({
                          "Arc    0.0000000   0.0000000   0.0000000   0.0000000   310.0   -40.0",
                      }));
}

TEST_F(Conversion, EllipseCentreMovesAndHalfSizesStretch) {
  Convert({"Ellipse 139.5 35.25 139.75 35.5"},
          Answers("town", "100", "30", "200", "40", "0", "1", "1"));
  EXPECT_EQ(Output(), Converted({"Ellipse  239.5000000  45.2500000 239.7500000  45.5000000"}));
}

TEST_F(Conversion, ScaleXDoublesEllipseAndTextBoxWidths) {
  Convert({"Ellipse 1 1 3 2", "Text", "\"A\"", "    1 1 3 2", "    Font (\"Arial\",0,9,0)", ""},
          Answers("town", "0", "0", "0", "0", "0", "2", "1"));
  EXPECT_EQ(Output(), Converted({"Ellipse    2.0000000   1.0000000   6.0000000   2.0000000", "Text",
                                 "\"A\"", "      2.0000000   1.0000000   6.0000000   2.0000000",
                                 "    Font (\"Arial\",0,9,0)", "    Angle     0.0"}));
}

TEST_F(Conversion, TextAngleLineGetsTheRotation) {
  // 日本 and ＭＳ ゴシック in code page 932: copied byte for byte.
  RunResult run = Convert(
      {"Text", "    \"\x93\xfa\x96\x7b\"", "    0 0 2 1",
       "    Font (\"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\",0,12,0)", "    Angle 30"},
      Answers("town", "0", "0", "0", "0", "45", "1", "1"));
  EXPECT_EQ(Output(),
            Converted({"Text", "    \"\x93\xfa\x96\x7b\"",
                       "      0.0000000   0.0000000   2.0000000   1.0000000",
                       "    Font (\"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\",0,12,0)",
                       "    Angle     75.0"}));
  EXPECT_NE(run.console.find(kDataStart + "Text "), std::string::npos);
}

TEST_F(Conversion, EmptyFifthLineBecomesTheRotationAngle) {
  Convert({"Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "", "Point 0 0"},
          Answers("town", "0", "0", "0", "0", "-30", "1", "1"));
  EXPECT_EQ(Output(),
            Converted({"Text", "\"A\"", "      0.0000000   0.0000000   1.0000000   1.0000000",
                       "    Font (\"Arial\",0,9,0)", "    Angle   330.0",
                       "Point    0.0000000   0.0000000"}));
}

TEST_F(Conversion, TextAngleIsBroughtIntoRangeOnce) {
  const std::vector<std::string_view> text = {"Text", "\"A\"", "    0 0 0 0",
                                              "    Font (\"Arial\",0,9,0)", "    Angle 350"};
  Convert(text, Answers("town", "0", "0", "0", "0", "10", "1", "1"));
  EXPECT_NE(Output().find("    Angle    360.0\r\n\x1a"), std::string::npos) << Output();
  MapFolder second;
  second.Write("town.mif", Map(text));
  second.Run(Answers("town", "0", "0", "0", "0", "20", "1", "1"));
  EXPECT_NE(second.Read("town_new.mif").value_or("").find("    Angle     10.0\r\n\x1a"),
            std::string::npos);
}

// A fifth line that is no angle line belongs to what follows: the text gets the angle line
// of an empty one, and the line is read again by the data loop, also when it is the last
// line of the file.
TEST_F(Conversion, FifthLineThatIsNoAngleLineIsLeftForTheDataLoop) {
  RunResult run =
      Convert({"Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "Point 1 2", "Text",
               "\"B\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "ab", "Text", "\"C\"",
               "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "    Pen (1,2,0)"});
  EXPECT_EQ(run.exitStatus, kComplete);
  const std::string_view box = "      0.0000000   0.0000000   1.0000000   1.0000000";
  EXPECT_EQ(Output(),
            Converted({"Text", "\"A\"", box, "    Font (\"Arial\",0,9,0)", "    Angle     0.0",
                       "Point    1.0000000   2.0000000", "Text", "\"B\"", box,
                       "    Font (\"Arial\",0,9,0)", "    Angle     0.0", "ab", "Text", "\"C\"",
                       box, "    Font (\"Arial\",0,9,0)", "    Angle     0.0", "    Pen (1,2,0)"}));
  EXPECT_NE(run.console.find(kDataStart + "Text Point Text Text "), std::string::npos);
}

// The box line loses its blanks and tabs, not four bytes: without indentation it is read
// whole (see tests/real_maps_test.cpp for the other indentations).
TEST_F(Conversion, BoxLineWithoutIndentationIsReadWhole) {
  Convert({"Text", "\"A\"", "139.5 35.25 139.75 35.5", "    Font (\"Arial\",0,9,0)", ""});
  EXPECT_EQ(Output(),
            Converted({"Text", "\"A\"", "    139.5000000  35.2500000 139.7500000  35.5000000",
                       "    Font (\"Arial\",0,9,0)", "    Angle     0.0"}));
}

TEST_F(Conversion, OverflowFormShiftsTheColumns) {
  Convert({"Point 12345.6 35.5", "Line -1234.5 0 9999.99999996 0"});
  // Written as numbers, the general form without a marker; see docs/behaviour.md, "Values
  // too wide for their picture are written as numbers".
  EXPECT_EQ(Output(), Converted({"Point  12345.6  35.5000000",
                                 "Line -1234.5   0.0000000 9999.99999996   0.0000000"}));
}

// The blank-separated fields of a line, without a leading keyword.
std::vector<std::string> NumberFields(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> fields;
  for (std::string field; in >> field;) {
    if (fields.empty() && std::isalpha(static_cast<unsigned char>(field[0]))) continue;
    fields.push_back(field);
  }
  return fields;
}

// Maps whose numbers are too wide for the coordinate picture (metres) or fill it to its
// first position (longitudes of -100 and less), converted with the identity: every number
// is its own field, kept apart from the one before by a blank, and reads back, field by
// field, as the number it was in the input. See docs/behaviour.md, "Fields never run
// together" and "Values too wide for their picture are written as numbers".
TEST_F(Conversion, WideAndWesternNumbersAreSeparateFieldsThatReadBack) {
  const struct {
    const char* name;
    const std::vector<std::string_view>& lines;
    std::vector<std::string_view> expected;
  } cases[] = {
      {"metres",
       kMetreMapLines,
       {"Region 1", "  4", " 406547.2 -35000.25", " 406600.5 -35000.25", " 406600.5 -34950",
        " 406547.2 -35000.25", "Pline 3", " 406547.2 -35000.25", "-1234.5 99999.125",
        " 12345678.5  -0.5000000", "Line  406547.2 -35000.25 406600.5 -34950",
        "Point  406547.2 -35000.25"}},
      {"western hemisphere",
       kWesternMapLines,
       {"Line -116.8659000 -27.0000300 -116.8675000 -27.0009100", "Region 1", "  3",
        "-116.8659000 -27.0000300", "-116.8675000 -27.0009100", "-116.8659000 -27.0000300",
        "Pline 2", "-100.0000000 -1000.5", " -99.5000000 -999.5000000",
        "Point -117.2500000  33.5000000",
        "Arc -117.0000000  33.0000000 -116.0000000  34.0000000     0.0    90.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapFolder here;
    here.Write("town.mif", Map(c.lines));
    EXPECT_EQ(here.Run(IdentityAnswers("town")).exitStatus, kComplete);
    EXPECT_EQ(here.Read("town_new.mif"), Converted(c.expected));
    ASSERT_EQ(c.lines.size(), c.expected.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const std::vector<std::string> in = NumberFields(c.lines[i]);
      const std::vector<std::string> out = NumberFields(c.expected[i]);
      ASSERT_EQ(out.size(), in.size()) << c.expected[i];
      for (size_t k = 0; k < in.size(); ++k) {
        EXPECT_EQ(TextToNumber(out[k], kDoubleNumber).value,
                  TextToNumber(in[k], kDoubleNumber).value)
            << "field " << k << " of " << c.expected[i];
      }
    }
  }
}

// With 90 degrees the cosine is not quite 0, which shows in the seventh decimal.
TEST_F(Conversion, QuarterTurnShowsTheCosineOfTheRoundedPi) {
  Convert({"Point 1000 0"}, Answers("town", "0", "0", "0", "0", "90", "1", "1"));
  // The second field fills its picture: a blank keeps it apart (docs/behaviour.md, "Fields
  // never run together").
  EXPECT_EQ(Output(), Converted({"Point   -0.0000002 1000.0000000"}));
}

TEST_F(Conversion, ScalesNotAboveZeroBecomeOne) {
  Convert({"Point 3 5"}, Answers("town", "1", "1", "1", "1", "0", "0.5", "-2"));
  EXPECT_EQ(Output(), Converted({"Point    2.0000000   5.0000000"}));
  MapFolder second;
  second.Write("town.mif", Map({"Point 3 5"}));
  second.Run(Answers("town", "1", "1", "1", "1", "0", "0", "1"));
  EXPECT_EQ(second.Read("town_new.mif"), Converted({"Point    3.0000000   5.0000000"}));
}

TEST_F(Conversion, OtherLinesAreCopiedUnchanged) {
  Convert({"Rect 1 2 3 4", "    Pen (1,2,0)", "Multipoint 2", "1 2", "3 4", "Regions 1", "Region",
           "Plines", "1 2", "Text ", "", "\t\x93\xfa\x96\x7b 1 2"});
  EXPECT_EQ(Output(),
            Converted({"Rect 1 2 3 4", "    Pen (1,2,0)", "Multipoint 2", "1 2", "3 4", "Regions 1",
                       "Region", "Plines", "1 2", "Text ", "", "\t\x93\xfa\x96\x7b 1 2"}));
}

// A count below 1 runs no pass: the lines after the object are not eaten. (A count that is
// no number stops the run: see tests/real_maps_test.cpp.)
TEST_F(Conversion, CountsOfZeroConvertNoLine) {
  Convert({"Region 0", "    Pen (1,2,0)", "Region 1", "0", "Point 1 2", "Pline Multiple 1", "-4",
           "Pline 0", "    Pen (1,2,0)"});
  EXPECT_EQ(Output(), Converted({"Region 0", "    Pen (1,2,0)", "Region 1", "0",
                                 "Point    1.0000000   2.0000000", "Pline Multiple 1", "-4",
                                 "Pline 0", "    Pen (1,2,0)"}));
}

// Counts are 32-bit: a polygon of more than 32767 points converts whole.
TEST_F(Conversion, PolygonBeyondSixteenBitCountsConvertsWhole) {
  std::string map = kHeader + CrLf({"Region 1", "40000"});
  std::string expected = kHeader + CrLf({"Region 1", "40000"});
  for (int i = 0; i < 40000; ++i) {
    map += "1 2\r\n";
    expected += "   1.0000000   2.0000000\r\n";
  }
  map += "    Pen (1,2,0)\r\n";
  expected += "    Pen (1,2,0)\r\n\x1a";
  folder.Write("town.mif", map);
  RunResult run = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_TRUE(Output() == expected) << "output of " << Output().size() << " bytes differs";
}

struct FailureCase {
  const char* name;
  std::vector<std::string_view> data;
  unsigned statement;
  int error;
  std::string written;  // the data lines in the output before the stop
  std::string answers = IdentityAnswers("town");
};

// Names each case by its name in test listings instead of by its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConversionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConversionFailure, StopsWithTheReportAndKeepsWhatWasWritten) {
  const FailureCase& c = GetParam();
  MapFolder folder;
  folder.Write("town.mif", Map(c.data));
  RunResult run = folder.Run(c.answers);
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_NE(run.console.find(ReportHeader(c.statement, c.error)), std::string::npos) << run.console;
  // What was handed over up to its last whole line: a line begun before the stop is cut
  // off before the closing byte.
  const size_t wholeLines = c.written.rfind("\r\n");
  const std::string kept =
      wholeLines == std::string::npos ? "" : c.written.substr(0, wholeLines + 2);
  EXPECT_EQ(folder.Read("town_new.mif.partial"), kHeader + kept + "\x1a");
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionFailure,
    ::testing::Values(
        FailureCase{
            "RegionCountBeyond32Bits", {"Region 1", "3000000000"}, 84, 6, CrLf({"Region 1"})},
        FailureCase{"PolygonCountBeyond32Bits", {"Region 2147483648"}, 80, 6, ""},
        FailureCase{"PlineCountBeyond32Bits",
                    {"Pline -2147483649", "1 2"},
                    105,
                    6,
                    CrLf({"Pline -2147483649"})},
        FailureCase{"SectionCountBeyond32Bits",
                    {"Pline Multiple 1", "1e10"},
                    112,
                    6,
                    CrLf({"Pline Multiple 1", "1e10"})},
        FailureCase{
            "FileEndsInsideRegion",
            {"Region 1", "  3", "1 2", "3 4"},
            87,
            54,
            CrLf({"Region 1", "  3", "   1.0000000   2.0000000", "   3.0000000   4.0000000"})},
        FailureCase{"FileEndsInsidePline",
                    {"Pline Multiple 2", "1", "1 2"},
                    110,
                    54,
                    CrLf({"Pline Multiple 2", "1", "   1.0000000   2.0000000"})},
        // A file that ends after a text's box or font line is no failure: the text ends
        // as an empty fifth line ends it (tests/text_at_map_end_test.cpp).
        // The box line loses only its blanks and tabs, so a short one is no longer cut
        // short of its bytes: what is left must be numbers.
        FailureCase{"TextBoxLineOfTwoBytes",
                    {"Text", "\"A\"", "ab"},
                    207,
                    13,
                    CrLf({"Text", "\"A\""}) + "   "},
        FailureCase{"CoordinateBeyondTheDoubleRange",
                    {"Point 1e308 0", "Point 1 2"},
                    149,
                    6,
                    "Point ",
                    Answers("town", "0", "0", "0", "0", "0", "2", "1")},
        // A point of a region or a polyline: the offset from the reference point, then the
        // mapped coordinates, each raises the overflow at its own statement.
        FailureCase{"RegionPointOffsetBeyondTheDoubleRange",
                    {"Region 1", "  2", "1 2", "1e308 0"},
                    89,
                    6,
                    CrLf({"Region 1", "  2", "   0.0000000   2.0000000"}),
                    Answers("town", "-1e308", "0", "-1e308", "0", "0", "1", "1")},
        FailureCase{"RegionPointMappedXBeyondTheDoubleRange",
                    {"Region 1", "  1", "1e300 1"},
                    91,
                    6,
                    CrLf({"Region 1", "  1"}),
                    Answers("town", "0", "0", "0", "0", "0", "1e10", "1")},
        FailureCase{"PlinePointMappedYBeyondTheDoubleRange",
                    {"Pline 2", "1 2", "1 1e300"},
                    120,
                    6,
                    CrLf({"Pline 2", "   1.0000000 20000000000"}),
                    Answers("town", "0", "0", "0", "0", "0", "1", "1e10")},
        // The corner's sum is not stored, but it is checked before it is printed.
        FailureCase{"EllipseCornerBeyondTheDoubleRange",
                    {"Ellipse 0 0 0 1e308"},
                    196,
                    6,
                    "Ellipse    0.0000000   0.0000000   0.0000000",
                    Answers("town", "0", "0", "0", "0", "0", "1", "2")}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// The transformation answers: old X, old Y, new X, new Y, angle, scale X, scale Y.
std::string Moved(std::string_view oldX, std::string_view oldY, std::string_view newX,
                  std::string_view newY, std::string_view angle, std::string_view scaleX,
                  std::string_view scaleY) {
  return Answers("town", oldX, oldY, newX, newY, angle, scaleX, scaleY);
}

// Every statement of a handler that converts a field, computes a value or reads a line
// stops the run at its own number. A field of 1E600 is beyond the range of every number;
// 1e308 less an old reference point of -1e308 is beyond the double range, and so is 1e300
// stretched by 1e10. Statements 184 to 187, 224 to 226, 171, 173, 233 and 234 cannot fail:
// a half-sum or half-difference of two doubles, and an angle plus or less 360 once, stay in
// the double range.
const std::string kMax = "1e308";
const std::string kMinusMax = "-1e308";
const std::string kTextHead = CrLf({"Text", "\"A\""});
const std::string kZeroBox = "      0.0000000   0.0000000   0.0000000   0.0000000";
const std::string kZeroCorner = "   0.0000000   0.0000000";
const std::vector<FailureCase> kEveryFailingStatement = {
    // Region.
    {"S83FileEndsBeforeThePolygonCount", {"Region 1"}, 83, 54, CrLf({"Region 1"})},
    {"S88RegionPointX", {"Region 1", "  1", "1E600 0"}, 88, 6, CrLf({"Region 1", "  1"})},
    {"S90RegionPointY", {"Region 1", "  1", "0 1E600"}, 90, 6, CrLf({"Region 1", "  1"})},
    {"S90RegionPointOffsetY",
     {"Region 1", "  1", "0 1e308"},
     90,
     6,
     CrLf({"Region 1", "  1"}),
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S92RegionPointMappedY",
     {"Region 1", "  1", "1 1e300"},
     92,
     6,
     CrLf({"Region 1", "  1"}),
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    // Polyline.
    {"S102SectionCount", {"Pline Multiple 1e10"}, 102, 6, CrLf({"Pline Multiple 1e10"})},
    {"S115FileEndsInsideASimplePline",
     {"Pline 2", "1 2"},
     115,
     54,
     CrLf({"Pline 2", "   1.0000000   2.0000000"})},
    {"S116PlinePointX", {"Pline 1", "1E600 0"}, 116, 6, CrLf({"Pline 1"})},
    {"S117PlinePointOffsetX",
     {"Pline 1", "1e308 0"},
     117,
     6,
     CrLf({"Pline 1"}),
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S118PlinePointY", {"Pline 1", "0 1E600"}, 118, 6, CrLf({"Pline 1"})},
    {"S118PlinePointOffsetY",
     {"Pline 1", "0 1e308"},
     118,
     6,
     CrLf({"Pline 1"}),
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S119PlinePointMappedX",
     {"Pline 1", "1e300 0"},
     119,
     6,
     CrLf({"Pline 1"}),
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    // Line.
    {"S128LineX1", {"Line 1E600 0 0 0"}, 128, 6, "Line "},
    {"S129LineY1", {"Line 0 1E600 0 0"}, 129, 6, "Line "},
    {"S130LineX2", {"Line 0 0 1E600 0"}, 130, 6, "Line "},
    {"S131LineY2", {"Line 0 0 0 1E600"}, 131, 6, "Line "},
    {"S132LineOffsetX1",
     {"Line 1e308 0 0 0"},
     132,
     6,
     "Line ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S133LineOffsetY1",
     {"Line 0 1e308 0 0"},
     133,
     6,
     "Line ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S134LineOffsetX2",
     {"Line 0 0 1e308 0"},
     134,
     6,
     "Line ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S135LineOffsetY2",
     {"Line 0 0 0 1e308"},
     135,
     6,
     "Line ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S136LineMappedX1",
     {"Line 1e300 0 0 0"},
     136,
     6,
     "Line ",
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    {"S137LineMappedY1",
     {"Line 0 1e300 0 0"},
     137,
     6,
     "Line ",
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    {"S139LineMappedX2",
     {"Line 0 0 1e300 0"},
     139,
     6,
     "Line " + kZeroCorner,
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    {"S140LineMappedY2",
     {"Line 0 0 0 1e300"},
     140,
     6,
     "Line " + kZeroCorner,
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    // Point.
    {"S146PointX", {"Point 1E600 0"}, 146, 6, "Point "},
    {"S147PointOffsetX",
     {"Point 1e308 0"},
     147,
     6,
     "Point ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S148PointY", {"Point 0 1E600"}, 148, 6, "Point "},
    {"S148PointOffsetY",
     {"Point 0 1e308"},
     148,
     6,
     "Point ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S150PointMappedY",
     {"Point 0 1e300"},
     150,
     6,
     "Point ",
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    // Arc.
    {"S156ArcX1", {"Arc 1E600 0 0 0 0 0"}, 156, 6, "Arc "},
    {"S157ArcY1", {"Arc 0 1E600 0 0 0 0"}, 157, 6, "Arc "},
    {"S158ArcX2", {"Arc 0 0 1E600 0 0 0"}, 158, 6, "Arc "},
    {"S159ArcY2", {"Arc 0 0 0 1E600 0 0"}, 159, 6, "Arc "},
    {"S160ArcOffsetX1",
     {"Arc 1e308 0 0 0 0 0"},
     160,
     6,
     "Arc ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S161ArcOffsetY1",
     {"Arc 0 1e308 0 0 0 0"},
     161,
     6,
     "Arc ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S162ArcOffsetX2",
     {"Arc 0 0 1e308 0 0 0"},
     162,
     6,
     "Arc ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S163ArcOffsetY2",
     {"Arc 0 0 0 1e308 0 0"},
     163,
     6,
     "Arc ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S164ArcMappedX1",
     {"Arc 1e300 0 0 0 0 0"},
     164,
     6,
     "Arc ",
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    {"S165ArcMappedY1",
     {"Arc 0 1e300 0 0 0 0"},
     165,
     6,
     "Arc ",
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    {"S167ArcMappedX2",
     {"Arc 0 0 1e300 0 0 0"},
     167,
     6,
     "Arc " + kZeroCorner,
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    {"S168ArcMappedY2",
     {"Arc 0 0 0 1e300 0 0"},
     168,
     6,
     "Arc " + kZeroCorner,
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    {"S170ArcStartAngle", {"Arc 0 0 0 0 1E600 0"}, 170, 6, "Arc " + kZeroCorner + kZeroCorner},
    {"S170ArcStartAngleTurned",
     {"Arc 0 0 0 0 1e308 0"},
     170,
     6,
     "Arc " + kZeroCorner + kZeroCorner,
     Moved("0", "0", "0", "0", kMax, "1", "1")},
    {"S172ArcEndAngle", {"Arc 0 0 0 0 0 1E600"}, 172, 6, "Arc " + kZeroCorner + kZeroCorner},
    {"S172ArcEndAngleTurned",
     {"Arc 0 0 0 0 0 1e308"},
     172,
     6,
     "Arc " + kZeroCorner + kZeroCorner,
     Moved("0", "0", "0", "0", kMax, "1", "1")},
    // Ellipse.
    {"S180EllipseX1", {"Ellipse 1E600 0 0 0"}, 180, 6, "Ellipse "},
    {"S181EllipseY1", {"Ellipse 0 1E600 0 0"}, 181, 6, "Ellipse "},
    {"S182EllipseX2", {"Ellipse 0 0 1E600 0"}, 182, 6, "Ellipse "},
    {"S183EllipseY2", {"Ellipse 0 0 0 1E600"}, 183, 6, "Ellipse "},
    {"S189EllipseCentreOffsetX",
     {"Ellipse 1e308 0 1e308 0"},
     189,
     6,
     "Ellipse ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S190EllipseCentreOffsetY",
     {"Ellipse 0 1e308 0 1e308"},
     190,
     6,
     "Ellipse ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S191EllipseHalfWidth",
     {"Ellipse -1e308 0 1e308 0"},
     191,
     6,
     "Ellipse ",
     Moved("0", "0", "0", "0", "0", "10", "1")},
    {"S192EllipseHalfHeight",
     {"Ellipse 0 -1e308 0 1e308"},
     192,
     6,
     "Ellipse ",
     Moved("0", "0", "0", "0", "0", "1", "10")},
    {"S193EllipseMappedX",
     {"Ellipse 1e300 0 1e300 0"},
     193,
     6,
     "Ellipse ",
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    {"S194EllipseMappedY",
     {"Ellipse 0 1e300 0 1e300"},
     194,
     6,
     "Ellipse ",
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    {"S195EllipseLowerCorner",
     {"Ellipse -1e308 0 1e308 0"},
     195,
     6,
     "Ellipse ",
     Moved("0", "0", kMinusMax, "0", "0", "1", "1")},
    // Text.
    {"S202FileEndsBeforeTheTextString", {"Text"}, 202, 54, CrLf({"Text"})},
    {"S204FileEndsBeforeTheTextBox", {"Text", "\"A\""}, 204, 54, kTextHead},
    {"S207TextX1", {"Text", "\"A\"", "    1E600 0 0 0"}, 207, 6, kTextHead + "   "},
    {"S208TextY1", {"Text", "\"A\"", "    0 1E600 0 0"}, 208, 6, kTextHead + "   "},
    {"S209TextX2", {"Text", "\"A\"", "    0 0 1E600 0"}, 209, 6, kTextHead + "   "},
    {"S210TextY2", {"Text", "\"A\"", "    0 0 0 1E600"}, 210, 6, kTextHead + "   "},
    {"S211TextWidth", {"Text", "\"A\"", "    -1e308 0 1e308 0"}, 211, 6, kTextHead + "   "},
    {"S212TextHeight", {"Text", "\"A\"", "    0 -1e308 0 1e308"}, 212, 6, kTextHead + "   "},
    {"S213TextOffsetX",
     {"Text", "\"A\"", "    1e308 0 1e308 0"},
     213,
     6,
     kTextHead + "   ",
     Moved(kMinusMax, "0", "0", "0", "0", "1", "1")},
    {"S214TextOffsetY",
     {"Text", "\"A\"", "    0 1e308 0 1e308"},
     214,
     6,
     kTextHead + "   ",
     Moved("0", kMinusMax, "0", "0", "0", "1", "1")},
    {"S215TextMappedX",
     {"Text", "\"A\"", "    1e300 0 1e300 0"},
     215,
     6,
     kTextHead + "   ",
     Moved("0", "0", "0", "0", "0", "1e10", "1")},
    {"S216TextMappedY",
     {"Text", "\"A\"", "    0 1e300 0 1e300"},
     216,
     6,
     kTextHead + "   ",
     Moved("0", "0", "0", "0", "0", "1", "1e10")},
    // The box's first corner lies at the new reference point 1e308: its own print holds a
    // value too wide for the picture, on the line the stop cuts off.
    {"S218TextUpperCorner",
     {"Text", "\"A\"", "    0 0 0 1e308"},
     218,
     6,
     kTextHead + "      0.0000000",
     Moved("0", "0", "0", kMax, "0", "1", "1")},
    {"S232TextAngle",
     {"Text", "\"A\"", "    0 0 0 0", "    Font (\"Arial\",0,9,0)", "    Angle 1E600"},
     232,
     6,
     kTextHead + CrLf({kZeroBox, "    Font (\"Arial\",0,9,0)"}) + "    Angle "},
    {"S232TextAngleTurned",
     {"Text", "\"A\"", "    0 0 0 0", "    Font (\"Arial\",0,9,0)", "    Angle 1e308"},
     232,
     6,
     kTextHead + CrLf({kZeroBox, "    Font (\"Arial\",0,9,0)"}) + "    Angle ",
     Moved("0", "0", "0", "0", kMax, "1", "1")},
};

INSTANTIATE_TEST_SUITE_P(EveryStatement, ConversionFailure,
                         ::testing::ValuesIn(kEveryFailingStatement),
                         [](const ::testing::TestParamInfo<FailureCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace geoshift::testing
