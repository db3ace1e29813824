// A text that the map's end cuts off. Its angle line is optional, and so are its font and
// option lines: where the map ends instead of one of them, the text ends as an empty fifth
// line ends it, and the run ends as any other does. Its box line is required: a map that
// ends before it stops the run past the end, as it always has.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

constexpr std::string_view kHeader =
    "Version 300\r\nCharset \"WindowsLatin1\"\r\nColumns 1\r\n  Name Char(20)\r\nData\r\n\r\n";
// A turn of 30 degrees, so that the angle line written for the turn alone shows its angle.
const std::string kTurned = Answers("town", "0", "0", "0", "0", "30", "1", "1");
constexpr std::string_view kTurnAloneLine = "    Angle    30.0\r\n";

struct TextEndCase {
  const char* name;
  std::string data;  // the data section, ending where the map ends
  // The statement that stops the run past the end (error 54); 0 when the run completes.
  unsigned statement = 0;
};

void PrintTo(const TextEndCase& c, std::ostream* os) { *os << c.name; }

class TextAtTheMapsEnd : public ::testing::TestWithParam<TextEndCase> {};

// A map cut off after the text's box, font or option lines is converted exactly as the same
// map with an empty fifth line after them: the same new map (the angle line of the turn
// alone, then the closing byte), console, standard error and exit status. Cut off before
// the box, it stops past the end at the statement that reads the missing line.
TEST_P(TextAtTheMapsEnd, EndsTheTextAsAnEmptyFifthLineOrStopsBeforeTheBox) {
  const TextEndCase& c = GetParam();
  MapFolder folder;
  folder.Write("town.mif", std::string(kHeader) + c.data);
  const RunResult cut = folder.Run(kTurned);
  // A stopped map stands under its working name, a finished one under its own.
  const std::optional<std::string> cutMap =
      folder.Read(c.statement != 0 ? "town_new.mif.partial" : "town_new.mif");
  ASSERT_TRUE(cutMap.has_value());
  if (c.statement != 0) {
    EXPECT_EQ(cut.exitStatus, kReported);
    EXPECT_FALSE(folder.Read("town_new.mif").has_value());
    EXPECT_NE(cut.console.find(ReportHeader(c.statement, 54)), std::string::npos) << cut.console;
    // Every line read before the stop is one that is written unchanged.
    EXPECT_EQ(*cutMap, std::string(kHeader) + c.data + "\x1a");
    return;
  }
  EXPECT_EQ(cut.exitStatus, kComplete) << cut.console;
  const std::string ending = std::string(kTurnAloneLine) + "\x1a";
  ASSERT_GE(cutMap->size(), ending.size());
  EXPECT_EQ(cutMap->substr(cutMap->size() - ending.size()), ending);

  MapFolder completed;
  std::string withEmptyLine = std::string(kHeader) + c.data;
  if (withEmptyLine.back() == '\x1a') withEmptyLine.pop_back();
  if (withEmptyLine.back() != '\n') withEmptyLine += "\r\n";
  completed.Write("town.mif", withEmptyLine + "\r\n");
  const RunResult whole = completed.Run(kTurned);
  EXPECT_EQ(cut.exitStatus, whole.exitStatus);
  EXPECT_EQ(*cutMap, completed.Read("town_new.mif").value_or(""));
  EXPECT_EQ(cut.console, whole.console);
  EXPECT_EQ(cut.errors, whole.errors);
}

const TextEndCase kTextEnds[] = {
    // What may follow the box is optional: the map may end after any of it.
    {"BoxThenEnd", CrLf({"Text", "    \"A\"", "    1 2 3 4"})},
    {"FontThenEnd", CrLf({"Text", "    \"A\"", "    1 2 3 4", "    Font (\"Arial\",0,9,0)"})},
    {"JustifyThenEnd",
     CrLf({"Text", "    \"A\"", "    1 2 3 4", "    FONT(\"Arial\",0,0,0)", "    Justify left"})},
    {"SpacingAndJustifyThenEnd",
     CrLf({"Text", "    \"A\"", "    1 2 3 4", "    Font (\"Arial\",0,9,0)", "    Spacing 1.5",
           "    Justify Center"})},
    {"JustifyWithoutAFontThenEnd", CrLf({"Text \"A\"", "    1 2 3 4", "    Justify Right"})},
    {"StringOnTheKeywordLineAndBoxThenEnd", CrLf({"Text \"A\"", "    1 2 3 4"})},
    {"BoxThenEndAfterAnotherObject", CrLf({"Point 1 2", "Text", "\"A\"", "    1 2 3 4"})},
    {"FontThenEndWithLfLineEnds", "Text\n\"A\"\n    1 2 3 4\n    Font (\"Arial\",0,9,0)\n"},
    {"FontThenEndWithoutALineEnd", "Text\r\n\"A\"\r\n    1 2 3 4\r\n    Font (\"Arial\",0,9,0)"},
    {"JustifyThenTheClosingByte",
     CrLf({"Text", "\"A\"", "    1 2 3 4", "    Font (\"Arial\",0,9,0)", "    Justify left"}) +
         "\x1a"},
    // The box is required: a map that ends before it still stops past the end.
    {"StringOnlyThenEnd", CrLf({"Text", "    \"A\""}), 204},
    {"StringOnTheKeywordLineThenEnd", CrLf({"Text \"A\""}), 204},
    {"KeywordOnlyThenEnd", CrLf({"Text"}), 202},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextAtTheMapsEnd, ::testing::ValuesIn(kTextEnds),
                         [](const ::testing::TestParamInfo<TextEndCase>& param) {
                           return param.param.name;
                         });

// The two shapes in which real maps end with a text: after its font and Justify lines, and
// right after its box. Each converts, with a turn and a stretch, to the bytes of its fixture.
TEST(TextAtTheMapsEndFixtures, ConvertToTheirFixtures) {
  for (const std::string_view name : {"text_ending_after_justify", "text_ending_after_its_box"}) {
    SCOPED_TRACE(std::string(name));
    MapFolder folder;
    folder.Write("map.mif", ReadSourceFile("tests/fixtures/" + std::string(name) + ".mif"));
    const RunResult run = folder.Run(Answers("map", "24.5", "60", "25", "61", "-30", "2", "0.5"));
    EXPECT_EQ(run.exitStatus, kComplete) << run.console;
    EXPECT_EQ(folder.Read("map_new.mif").value_or(""),
              ReadSourceFile("tests/fixtures/" + std::string(name) + "_new.mif"));
  }
}

}  // namespace
}  // namespace geoshift::testing
