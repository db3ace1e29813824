// End-to-end runs on maps as other programs write them: lines ended by LF alone, keywords
// in other letter cases, headers of other shapes, fields that are not numbers, answers
// that a pipe cannot take back. Each map is either converted right, to the exact bytes
// below, or refused at the statement that cannot go on; never converted wrongly.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "text/number_parse.h"

namespace geoshift::testing {
namespace {

const std::vector<std::string_view> kHeaderLines = {
    "Version 300", "Charset \"WindowsJapanese\"", "Columns 1", "  Name Char(20)", "Data", ""};

// Each line followed by ending.
std::string Joined(const std::vector<std::string_view>& lines, std::string_view ending) {
  std::string joined;
  for (std::string_view line : lines) {
    joined += line;
    joined += ending;
  }
  return joined;
}

// The usual header and the data lines, every line ended by CR LF, or by LF alone.
std::string CrLfMap(const std::vector<std::string_view>& data) {
  return CrLf(kHeaderLines) + CrLf(data);
}
std::string LfMap(const std::vector<std::string_view>& data) {
  return Joined(kHeaderLines, "\n") + Joined(data, "\n");
}

// The sample map with its line ends replaced.
std::string SampleWithLineEnds(std::string_view ending) {
  const std::string sample = ReadSourceFile("examples/town.mif");
  std::string changed;
  for (size_t at = 0; at < sample.size(); ++at) {
    if (sample.compare(at, 2, "\r\n") == 0) {
      changed += ending;
      ++at;
    } else {
      changed += sample[at];
    }
  }
  return changed;
}
// The converted sample without its closing byte.
std::string ConvertedSample() {
  const std::string converted = ReadSourceFile("tests/fixtures/town_new.mif");
  return converted.substr(0, converted.size() - 1);
}

struct RealMapCase {
  const char* name;
  std::string map;  // the whole of town.mif
  std::string answers;
  // What town_new.mif holds before its closing byte: the whole conversion, or what was
  // written before the stop; nothing when no file may be made.
  std::optional<std::string> written;
  unsigned statement = 0;  // the statement that stops the run, with its error; 0 when none
  int error = 0;
  // The console's line of object keywords, when the row shows it.
  const char* keywords = nullptr;
};

void PrintTo(const RealMapCase& c, std::ostream* os) { *os << c.name; }

// The fields of a line that are numbers, as the blanks separate them (a keyword, a quoted
// text and a style line's words are not). A written line ends with CR.
std::vector<std::string> NumberFields(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(line)};
  for (std::string field; in >> field;) {
    if (HoldsOneNumber(field)) fields.push_back(field);
  }
  return fields;
}

class RealMap : public ::testing::TestWithParam<RealMapCase> {};

TEST_P(RealMap, ConvertsRightOrStopsAtTheStatementThatCannotGoOn) {
  const RealMapCase& c = GetParam();
  MapFolder folder;
  folder.Write("town.mif", c.map);
  const RunResult run = folder.Run(c.answers);
  // A complete map stands under its final name alone, a stopped one under its working name.
  const bool stopped = c.statement != 0;
  const std::optional<std::string> output =
      folder.Read(stopped ? "town_new.mif.partial" : "town_new.mif");
  EXPECT_FALSE(folder.Read(stopped ? "town_new.mif" : "town_new.mif.partial").has_value());
  if (c.statement == 0) {
    EXPECT_EQ(run.exitStatus, kComplete) << run.console;
  } else {
    EXPECT_EQ(run.exitStatus, kReported);
    EXPECT_NE(run.console.find(ReportHeader(c.statement, c.error)), std::string::npos)
        << run.console;
  }
  if (c.keywords != nullptr) {
    // After the data phase message "データ処理開始".
    EXPECT_NE(run.console.find("\x83\x66\x81\x5b\x83\x5e\x8f\x88\x97\x9d\x8a\x4a\x8e\x6e\r\n" +
                               std::string(c.keywords)),
              std::string::npos)
        << run.console;
  }
  if (c.written.has_value()) {
    ASSERT_TRUE(output.has_value());
    // After a stop, what was handed over up to its last whole line: a line begun before
    // the stop is cut off before the closing byte.
    std::string kept = *c.written;
    if (c.statement != 0)
      kept.erase(kept.rfind("\r\n") == std::string::npos ? 0 : kept.rfind("\r\n") + 2);
    EXPECT_EQ(*output, kept + "\x1a");
  } else {
    EXPECT_FALSE(output.has_value());
  }
}

const std::string kIdentity = IdentityAnswers("town");

// The maps of every kind in metres and west of longitude -100 (tests/sample_maps.h), as
// they are converted with the identity.
const std::vector<std::string_view> kMetreConverted = {
    "Region  1",
    "  4",
    " 406547.2 -35000.25",
    " 406600.5 -35000.25",
    " 406600.5 -34950.75",
    " 406547.2 -34950.75",
    "Pline 3",
    " 406500 -35100.5",
    " 406550.25 -35050",
    " 406600.125 -35000.75",
    "Line  406547.2 -35000.25 406600.5 -34950.75",
    "Point  406547.2 -35000.25",
    "Arc  406500 -35100 406600 -35000     0.0    90.0",
    "Ellipse  406500 -35100 406600 -35000",
    "Text",
    "    \"A\"",
    "    406547.2 -35000.25 406600.5 -34950.75",
    "    Font (\"Arial\",0,9,0)",
    "    Angle      0.0"};
const std::vector<std::string_view> kWesternConverted = {
    "Region  1",
    "  4",
    "-116.8659000 -27.0000300",
    "-116.8675000 -27.0000300",
    "-116.8675000 -27.0009100",
    "-116.8659000 -27.0009100",
    "Pline 2",
    "-116.8659000 -27.0000300",
    "-116.8675000 -27.0009100",
    "Line -116.8659000 -27.0000300 -116.8675000 -27.0009100",
    "Point -116.8659000 -27.0000300",
    "Arc -116.9000000 -27.1000000 -116.8000000 -27.0000000     0.0    90.0",
    "Ellipse -116.9000000 -27.1000000 -116.8000000 -27.0000000",
    "Text",
    "    \"A\"",
    "   -116.8659000 -27.0000300 -116.8675000 -27.0009100",
    "    Font (\"Arial\",0,9,0)",
    "    Angle      0.0"};

const RealMapCase kRealMaps[] = {
    // LF ends a line; what is written still ends its lines with CR LF.
    {"SampleWithLfLineEnds", SampleWithLineEnds("\n"), SampleAnswers("town"), ConvertedSample()},
    {"SampleWithLoneCrLineEnds", SampleWithLineEnds("\r"), SampleAnswers("town"),
     ConvertedSample()},
    {"LfMapOfEveryKind",
     LfMap({"Point 1 2", "Pline 2", "1 2", "3 4", "    Pen (1,2,0)", "Text", "\"A\"", "    0 0 1 1",
            "    Font (\"Arial\",0,9,0)", "    Angle 30"}),
     kIdentity,
     CrLfMap({"Point    1.0000000   2.0000000", "Pline 2", "   1.0000000   2.0000000",
              "   3.0000000   4.0000000", "    Pen (1,2,0)", "Text", "\"A\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000", "    Font (\"Arial\",0,9,0)",
              "    Angle     30.0"})},
    {"LfMapEndingInsideAnObject", LfMap({"Pline 3", "1 2"}), kIdentity,
     CrLfMap({"Pline 3", "   1.0000000   2.0000000"}), 115, 54},
    // Keywords in any letter case; the keyword constants are written as always, the lines
    // that are copied keep their case.
    {"KeywordsInOtherLetterCases",
     CrLfMap({"REGION  1",
              "  2",
              "1 2",
              "3 4",
              "pline multiple 1",
              "  1",
              "5 6",
              "PLINE 1",
              "7 8",
              "point 1 2",
              "LINE 1 2 3 4",
              "aRC 0 0 1 1 0 90",
              "ellipse 0 0 1 1",
              "TEXT",
              "\"A\"",
              "    0 0 1 1",
              "    Font (\"Arial\",0,9,0)",
              "    ANGLE 30",
              "text",
              "\"B\"",
              "    0 0 1 1",
              "    Font (\"Arial\",0,9,0)",
              "    angle 15"}),
     kIdentity,
     CrLfMap({"REGION  1",
              "  2",
              "   1.0000000   2.0000000",
              "   3.0000000   4.0000000",
              "pline multiple 1",
              "  1",
              "   5.0000000   6.0000000",
              "PLINE 1",
              "   7.0000000   8.0000000",
              "Point    1.0000000   2.0000000",
              "Line    1.0000000   2.0000000   3.0000000   4.0000000",
              "Arc    0.0000000   0.0000000   1.0000000   1.0000000     0.0    90.0",
              "Ellipse    0.0000000   0.0000000   1.0000000   1.0000000",
              "Text",
              "\"A\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    ANGLE     30.0",
              "Text",
              "\"B\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    angle     15.0"})},
    // Only letters are folded, and a keyword still needs its blank.
    {"NearKeywordsAreCopied",
     CrLfMap({"REGION", "Regions 1", "Point\t1 2",
              "\x82\x6f"
              "oint 1 2",
              "Texts"}),
     kIdentity,
     CrLfMap({"REGION", "Regions 1", "Point\t1 2",
              "\x82\x6f"
              "oint 1 2",
              "Texts"})},
    // The header ends at its Data line.
    {"HeaderWithNoEmptyLineAfterData",
     CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", "Point 1 2"}), kIdentity,
     CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data",
           "Point    1.0000000   2.0000000"})},
    {"HeaderWhoseFirstEmptyLineFollowsAnObject",
     CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", "Point 1 2", "", "Point 3 4"}),
     kIdentity,
     CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", "Point    1.0000000   2.0000000",
           "", "Point    3.0000000   4.0000000"})},
    // The empty line between CoordSys and Columns is a header line, and the column line
    // that would be a point in any case is not taken for one.
    {"HeaderWithAnEmptyLineInside",
     CrLf({"Version 300", "CoordSys Earth Projection 1, 0", "", "Columns 1",
           "  POINT decimal (1,0)", "  data  ", "", "Point 1 2"}),
     kIdentity,
     CrLf({"Version 300", "CoordSys Earth Projection 1, 0", "", "Columns 1",
           "  POINT decimal (1,0)", "  data  ", "", "Point    1.0000000   2.0000000"})},
    {"HeaderEndingBeforeItsDataLine", CrLf({"Version 300", "Columns 1", "", "  Name Char(20)"}),
     kIdentity, CrLf({"Version 300", "Columns 1", "", "  Name Char(20)"}), 63, 54},
    {"DataLineIsWholeWord", CrLf({"Version 300", "Data 1", "Database", "DATA", "Point 1 2"}),
     kIdentity,
     CrLf({"Version 300", "Data 1", "Database", "DATA", "Point    1.0000000   2.0000000"})},
    // A field that is not one number stops the run at the statement that converts it; so
    // does a field that is missing because the cutter has returned the line's last field.
    {"PointOfWords", CrLfMap({"Point abc def"}), kIdentity, CrLfMap({}) + "Point ", 146, 13},
    {"PointWithAComma", CrLfMap({"Point 139.5,35.3"}), kIdentity, CrLfMap({}) + "Point ", 146, 13},
    {"PointWithOneField", CrLfMap({"Point 139.5"}), kIdentity, CrLfMap({}) + "Point ", 148, 13},
    {"PointWithAnotherByteAfterY", CrLfMap({"Point 1 2,3"}), kIdentity, CrLfMap({}) + "Point ", 148,
     13},
    {"RegionPointLineWithOneField", CrLfMap({"Region 1", "  1", "139.5"}), kIdentity,
     CrLfMap({"Region 1", "  1"}), 90, 13},
    {"RegionPointXThatIsALoneSign", CrLfMap({"Region 1", "  1", "- 2"}), kIdentity,
     CrLfMap({"Region 1", "  1"}), 88, 13},
    {"PlinePointLineWithThreeFields", CrLfMap({"Pline 1", "1 2 3"}), kIdentity,
     CrLfMap({"Pline 1"}), 118, 13},
    {"PlinePointXThatIsALonePoint", CrLfMap({"Pline 1", ". 2"}), kIdentity, CrLfMap({"Pline 1"}),
     116, 13},
    {"EmptyLineInsideAPline", CrLfMap({"Pline 2", "1 2", "", "3 4"}), kIdentity,
     CrLfMap({"Pline 2", "   1.0000000   2.0000000"}), 116, 13},
    {"PolygonCountWithBytesAfterIt", CrLfMap({"Region 12abc"}), kIdentity, CrLfMap({}), 80, 13},
    {"PointCountThatIsNoNumber", CrLfMap({"Region 1", "abc"}), kIdentity, CrLfMap({"Region 1"}), 84,
     13},
    {"SectionCountWithBytesAfterIt", CrLfMap({"Pline Multiple 2x"}), kIdentity,
     CrLfMap({"Pline Multiple 2x"}), 102, 13},
    {"PlineMultipleWithoutItsCount", CrLfMap({"Pline Multiple", "1 2"}), kIdentity,
     CrLfMap({"Pline Multiple"}), 105, 13},
    {"PlineCountThatIsALoneSign", CrLfMap({"Pline -", "1 2"}), kIdentity, CrLfMap({"Pline -"}), 105,
     13},
    {"SectionPointCountThatIsALoneSign", CrLfMap({"Pline Multiple 1", "-", "1 2"}), kIdentity,
     CrLfMap({"Pline Multiple 1", "-"}), 112, 13},
    {"LineX1OfWords", CrLfMap({"Line x 2 3 4"}), kIdentity, CrLfMap({}) + "Line ", 128, 13},
    {"LineY1WithALetterAfterIt", CrLfMap({"Line 1 2y 3 4"}), kIdentity, CrLfMap({}) + "Line ", 129,
     13},
    {"LineX2ThatIsALonePoint", CrLfMap({"Line 1 2 . 4"}), kIdentity, CrLfMap({}) + "Line ", 130,
     13},
    {"LineWithThreeNumbers", CrLfMap({"Line 1 2 3"}), kIdentity, CrLfMap({}) + "Line ", 131, 13},
    {"ArcX1OfWords", CrLfMap({"Arc a 0 1 1 0 90"}), kIdentity, CrLfMap({}) + "Arc ", 156, 13},
    {"ArcY1WithAComma", CrLfMap({"Arc 0 0, 1 1 0 90"}), kIdentity, CrLfMap({}) + "Arc ", 157, 13},
    {"ArcX2ThatIsALoneSign", CrLfMap({"Arc 0 0 + 1 0 90"}), kIdentity, CrLfMap({}) + "Arc ", 158,
     13},
    {"ArcY2WithALetterAfterIt", CrLfMap({"Arc 0 0 1 1x 0 90"}), kIdentity, CrLfMap({}) + "Arc ",
     159, 13},
    {"ArcStartAngleOfWords", CrLfMap({"Arc 0 0 1 1 x 90"}), kIdentity,
     CrLfMap({}) + "Arc    0.0000000   0.0000000   1.0000000   1.0000000", 170, 13},
    {"ArcWithOneAngle", CrLfMap({"Arc 0 0 1 1 90"}), kIdentity,
     CrLfMap({}) + "Arc    0.0000000   0.0000000   1.0000000   1.0000000", 172, 13},
    {"ArcEndAngleWithALetterInside", CrLfMap({"Arc 0 0 1 1 0 9O"}), kIdentity,
     CrLfMap({}) + "Arc    0.0000000   0.0000000   1.0000000   1.0000000", 172, 13},
    {"EllipseX1ThatIsAComma", CrLfMap({"Ellipse , 0 1 1"}), kIdentity, CrLfMap({}) + "Ellipse ",
     180, 13},
    {"EllipseY1OfWords", CrLfMap({"Ellipse 0 y 1 1"}), kIdentity, CrLfMap({}) + "Ellipse ", 181,
     13},
    {"EllipseX2WithBytesAfterIt", CrLfMap({"Ellipse 0 0 1px 1"}), kIdentity,
     CrLfMap({}) + "Ellipse ", 182, 13},
    {"EllipseWithThreeNumbers", CrLfMap({"Ellipse 0 0 1"}), kIdentity, CrLfMap({}) + "Ellipse ",
     183, 13},
    {"TextBoxX1OfWords", CrLfMap({"Text", "\"A\"", "    a 0 1 1"}), kIdentity,
     CrLfMap({"Text", "\"A\""}) + "   ", 207, 13},
    {"TextBoxY1ThatIsALoneSign", CrLfMap({"Text", "\"A\"", "    0 - 1 1"}), kIdentity,
     CrLfMap({"Text", "\"A\""}) + "   ", 208, 13},
    {"TextBoxX2WithAComma", CrLfMap({"Text", "\"A\"", "    0 0 1, 1"}), kIdentity,
     CrLfMap({"Text", "\"A\""}) + "   ", 209, 13},
    {"TextBoxWithThreeNumbers", CrLfMap({"Text", "\"A\"", "    0 0 1"}), kIdentity,
     CrLfMap({"Text", "\"A\""}) + "   ", 210, 13},
    {"TextAngleOfWords",
     CrLfMap({"Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "    Angle thirty"}),
     kIdentity,
     CrLfMap({"Text", "\"A\"", "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)"}) +
         "    Angle ",
     232, 13},
    {"TextAngleLineWithoutItsAngle",
     CrLfMap({"Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "    Angle "}),
     kIdentity,
     CrLfMap({"Text", "\"A\"", "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)"}) +
         "    Angle ",
     232, 13},
    // Every number TextToNumber reads is one: radix forms, type suffixes, an exponent letter
    // without digits, blanks after the last field; a text's empty fifth line keeps its angle
    // line.
    {"NumbersOfEveryForm",
     CrLfMap({"Point &H10 &o10", "Point 1! 2#", "Point 1.5E -.5", "Point +1. 2   ", "Pline 2%",
              "  1&   2  ", "+.25 -7", "Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)",
              ""}),
     kIdentity,
     CrLfMap({"Point   16.0000000   8.0000000", "Point    1.0000000   2.0000000",
              "Point    1.5000000  -0.5000000", "Point    1.0000000   2.0000000", "Pline 2%",
              "   1.0000000   2.0000000", "   0.2500000  -7.0000000", "Text", "\"A\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000", "    Font (\"Arial\",0,9,0)",
              "    Angle     0.0"})},
    // From a pipe an answer that its question refuses stops the run at the question, before
    // any file is opened: asked again, it would take the next answer, and every later one
    // would shift by one (here the angle would be 1 and the map about 270 km off).
    {"DecimalCommaInAPipe", CrLfMap({"Point 1 2"}), "town\n0\n0\n-0.0032\n0,0032\n0\n1\n1\n1\n",
     std::nullopt, 28, 13},
    {"UnquotedColonInAPipe", CrLfMap({"Point 1 2"}), "C:town\ntown\n0\n0\n0\n0\n0\n1\n1\n",
     std::nullopt, 24, 13},
    {"WordForTheAngleInAPipe", CrLfMap({"Point 1 2"}), "town\n0\n0\n0\n0\nthirty\n1\n1\n",
     std::nullopt, 30, 13},
    {"EmptyScaleInAPipe", CrLfMap({"Point 1 2"}), "town\n0\n0\n0\n0\n0\n1\n\n1\n", std::nullopt, 32,
     13},
    // Fields never run together, and values too wide for their picture are plain numbers.
    {"MetreMap", CrLfMap(kEveryKindInMetresLines), kIdentity, CrLfMap(kMetreConverted)},
    {"WesternMap", CrLfMap(kEveryKindInTheWestLines), kIdentity, CrLfMap(kWesternConverted)},
    // The object forms other writers use, each beside the tables' own layout. Pline alone
    // has its count on the next line, read as one section's count line.
    {"PlineWithItsCountBelow",
     CrLfMap({"Pline", "  2", "1 2", "3 4", "    Pen (1,2,0)", "  pline  ", "1", "5 6", "Pline 1",
              "7 8"}),
     kIdentity,
     CrLfMap({"Pline", "  2", "   1.0000000   2.0000000", "   3.0000000   4.0000000",
              "    Pen (1,2,0)", "  pline  ", "1", "   5.0000000   6.0000000", "Pline 1",
              "   7.0000000   8.0000000"}),
     0, 0, "Pline Pline Pline "},
    {"PlineEndingBeforeItsCountLine", CrLfMap({"Pline"}), kIdentity, CrLfMap({"Pline"}), 110, 54},
    {"PlineWithACountLineOfWords", CrLfMap({"Pline", "two", "1 2"}), kIdentity,
     CrLfMap({"Pline", "two"}), 112, 13},
    // An arc whose keyword line ends after the box has its angles on the next line; it is
    // written on one line.
    {"ArcWithItsAnglesBelow",
     CrLfMap({"Arc -1 -1 1 1", "  0 360", "    Pen (1,2,0)", "Arc -1 -1 1 1 90 180"}), kIdentity,
     CrLfMap({"Arc   -1.0000000  -1.0000000   1.0000000   1.0000000     0.0   360.0",
              "    Pen (1,2,0)",
              "Arc   -1.0000000  -1.0000000   1.0000000   1.0000000    90.0   180.0"})},
    {"ArcWithItsAnglesBelowTurned", CrLfMap({"Arc 0 0 0 0", "350 -60"}),
     Answers("town", "0", "0", "0", "0", "30", "1", "1"),
     CrLfMap({"Arc    0.0000000   0.0000000   0.0000000   0.0000000   380.0   330.0"})},
    {"ArcEndingBeforeItsAngleLine", CrLfMap({"Arc 0 0 1 1"}), kIdentity,
     CrLfMap({}) + "Arc    0.0000000   0.0000000   1.0000000   1.0000000", 170, 54},
    {"ArcWithAnAngleLineOfWords", CrLfMap({"Arc 0 0 1 1", "  start 90"}), kIdentity,
     CrLfMap({}) + "Arc    0.0000000   0.0000000   1.0000000   1.0000000", 170, 13},
    {"ArcWithOneAngleBelow", CrLfMap({"Arc 0 0 1 1", "  90"}), kIdentity,
     CrLfMap({}) + "Arc    0.0000000   0.0000000   1.0000000   1.0000000", 172, 13},
    // A text whose string stands on its keyword line.
    {"TextWithItsStringOnTheKeywordLine",
     CrLfMap({"Text \"\x92\xdf\x89\xaa\x94\xaa\x94\xa6\x8b\x7b\"", "    0 0 1 1",
              "    Font (\"Arial\",0,9,0)", "    Angle 30", "TEXT   \"B C\"", "    1 1 2 2",
              "    Font (\"Arial\",0,9,0)", "", "Text", "\"D\"", "    2 2 3 3",
              "    Font (\"Arial\",0,9,0)", "", "Text A", "Text"}),
     kIdentity,
     CrLfMap({"Text \"\x92\xdf\x89\xaa\x94\xaa\x94\xa6\x8b\x7b\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000", "    Font (\"Arial\",0,9,0)",
              "    Angle     30.0", "TEXT   \"B C\"",
              "      1.0000000   1.0000000   2.0000000   2.0000000", "    Font (\"Arial\",0,9,0)",
              "    Angle     0.0", "Text", "\"D\"",
              "      2.0000000   2.0000000   3.0000000   3.0000000", "    Font (\"Arial\",0,9,0)",
              "    Angle     0.0", "Text A", "Text"}),
     202, 54, "Text Text Text Text "},
    {"TextWithItsStringEndingBeforeItsBox", CrLfMap({"Text \"A\""}), kIdentity,
     CrLfMap({"Text \"A\""}), 204, 54},
    {"TextWithItsStringAndABoxOfThreeNumbers", CrLfMap({"Text \"A\"", "    0 0 1"}), kIdentity,
     CrLfMap({"Text \"A\""}) + "   ", 210, 13},
    // Spacing and Justify lines between the font line and the angle line belong to the text.
    {"TextOptionLinesBeforeTheAngle",
     CrLfMap({"Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "    Spacing 1.5",
              "    Justify Center", "    Angle 30", "Text", "\"B\"", "    0 0 1 1",
              "    Font (\"Arial\",0,9,0)", "    JUSTIFY Right", "", "Text", "\"C\"", "    0 0 1 1",
              "    Font (\"Arial\",0,9,0)", "\tspacing 2", "Point 1 2"}),
     Answers("town", "0", "0", "0", "0", "45", "1", "1"),
     CrLfMap({"Text",
              "\"A\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    Spacing 1.5",
              "    Justify Center",
              "    Angle     75.0",
              "Text",
              "\"B\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    JUSTIFY Right",
              "    Angle    45.0",
              "Text",
              "\"C\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)",
              "\tspacing 2",
              "    Angle    45.0",
              "Point   -0.7071068   2.1213203"})},
    // The map's end after an option line ends the text as an empty fifth line does.
    {"TextEndingAfterAnOptionLine",
     CrLfMap({"Text", "\"A\"", "    0 0 1 1", "    Font (\"Arial\",0,9,0)", "    Justify Center"}),
     kIdentity,
     CrLfMap({"Text", "\"A\"", "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Font (\"Arial\",0,9,0)", "    Justify Center", "    Angle     0.0"})},
    // The box line and the angle line lose their leading blanks and tabs, however many.
    {"TextLinesIndentedAnyWay",
     CrLfMap({"Text", "\"A\"", "  0 1 2 3",       "    Font (\"Arial\",0,9,0)", "  Angle 30",
              "Text", "\"B\"", "\t10 20 94 23",   "    Font (\"Arial\",0,9,0)", "\tAngle 15",
              "Text", "\"C\"", "10 20 94 23",     "    Font (\"Arial\",0,9,0)", "Angle 5",
              "Text", "\"D\"", "    10 20 94 23", "    Font (\"Arial\",0,9,0)", "    Angle 1"}),
     kIdentity,
     CrLfMap({"Text",
              "\"A\"",
              "      0.0000000   1.0000000   2.0000000   3.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    Angle     30.0",
              "Text",
              "\"B\"",
              "     10.0000000  20.0000000  94.0000000  23.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    Angle     15.0",
              "Text",
              "\"C\"",
              "     10.0000000  20.0000000  94.0000000  23.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    Angle      5.0",
              "Text",
              "\"D\"",
              "     10.0000000  20.0000000  94.0000000  23.0000000",
              "    Font (\"Arial\",0,9,0)",
              "    Angle      1.0"})},
    // A text with no font line, as GDAL writes one: the line after its box is the line
    // after the font line.
    {"TextWithoutItsFontLine",
     CrLfMap({"Text \"A\"", "    0 0 1 1", "Region 1", "  1", "1 2", "Text \"B\"", "    0 0 1 1",
              "    Angle 30", "Text \"C\"", "    0 0 1 1", "    Justify Center", "", "Point 1 2"}),
     kIdentity,
     CrLfMap({"Text \"A\"", "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Angle     0.0", "Region 1", "  1", "   1.0000000   2.0000000", "Text \"B\"",
              "      0.0000000   0.0000000   1.0000000   1.0000000", "    Angle     30.0",
              "Text \"C\"", "      0.0000000   0.0000000   1.0000000   1.0000000",
              "    Justify Center", "    Angle     0.0", "Point    1.0000000   2.0000000"})},
};

INSTANTIATE_TEST_SUITE_P(Cases, RealMap, ::testing::ValuesIn(kRealMaps),
                         [](const ::testing::TestParamInfo<RealMapCase>& param) {
                           return param.param.name;
                         });

// The numbers of every converted line read back, field by field, as the numbers they were:
// with the identity transformation each field between blanks is one input number again.
TEST(RealMapNumbers, EveryFieldOfAMetreOrWesternMapReadsBackAsItsNumber) {
  for (const auto* data : {&kEveryKindInMetresLines, &kEveryKindInTheWestLines}) {
    MapFolder folder;
    folder.Write("town.mif", CrLfMap(*data));
    ASSERT_EQ(folder.Run(kIdentity).exitStatus, kComplete);
    const std::string output = folder.Read("town_new.mif").value_or("");
    std::vector<std::string> lines;
    std::istringstream in(output.substr(CrLf(kHeaderLines).size()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), data->size() + 1);  // the last holds the closing byte
    for (size_t i = 0; i < data->size(); ++i) {
      const std::vector<std::string> given = NumberFields((*data)[i]);
      const std::vector<std::string> written = NumberFields(lines[i]);
      ASSERT_EQ(written.size(), given.size()) << lines[i];
      for (size_t f = 0; f < given.size(); ++f) {
        EXPECT_NEAR(static_cast<double>(TextToNumber(written[f], kDoubleNumber).value),
                    static_cast<double>(TextToNumber(given[f], kDoubleNumber).value), 1e-9)
            << lines[i];
      }
    }
  }
}

}  // namespace
}  // namespace geoshift::testing
