// Every kind moved on request: the command line's --all-objects and the dialogue's
// MoveAllObjects=1 move the Center lines, Rect, Roundrect, Multipoint and Collection objects
// and a text's label line, which are otherwise copied unmoved and counted at the end. Each
// expected coordinate is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

const std::string kSample = ReadSourceFile("examples/town.mif");
// The sample shifted by "Try it"'s answers, as ever, and with every kind moved: its Center
// line, Rect and Multipoint points too, 0.0032 west and north.
const std::string kSampleConverted = ReadSourceFile("tests/fixtures/town_new.mif");
const std::string kSampleAllMoved = ReadSourceFile("tests/fixtures/town_all_objects_new.mif");
const std::string kTryItAnswers = Answers("town", "0", "0", "-0.0032", "0.0032", "0", "1", "1");
const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});

// The console's keyword line, after the data phase message.
const std::string kDataStart = "\x83\x66\x81\x5b\x83\x5e\x8f\x88\x97\x9d\x8a\x4a\x8e\x6e\r\n";
// ": 座標を変換せずに写した行: ", the words of the note of lines copied unmoved as standard
// error shows them in the C locale.
const std::string kCopiedUnmoved = ": " + std::string(12, '?') + ": ";

TEST(AllObjects, TheCommandLineMovesTheWholeSample) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  const RunResult run = folder.RunCommandLine({"--all-objects", "--to=-0.0032,0.0032", "town"});
  EXPECT_EQ(run.exitStatus, kComplete) << run.errors;
  EXPECT_EQ(run.errors, "");  // nothing was left unmoved
  EXPECT_EQ(folder.Read("town_new.mif"), kSampleAllMoved);
}

TEST(AllObjects, TheDialoguesSettingMovesTheWholeSample) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("config/geoshift/settings", "ConversionJobs=1\nMoveAllObjects=1\n");
  const RunResult run = folder.Run(kTryItAnswers);
  EXPECT_EQ(run.exitStatus, kComplete) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(folder.Read("town_new.mif"), kSampleAllMoved);
  // The objects of the kinds moved besides are shown by their keywords as the others are.
  EXPECT_NE(
      run.console.find(kDataStart + "Region Pline Pline Multiple Line Point Arc Ellipse Text Rect "
                                    "Multipoint "),
      std::string::npos)
      << run.console;
}

// Only MoveAllObjects=1 moves them, and only in the dialogue: the command line decides alone.
TEST(AllObjects, OnlyTheValueOneOfTheSettingMovesThemAndOnlyInTheDialogue) {
  for (const char* settings : {"", "MoveAllObjects=0\n", "MoveAllObjects=yes\n",
                               "MoveAllObjects= 1\n", "moveallobjects=1\n"}) {
    SCOPED_TRACE(settings);
    MapFolder folder;
    folder.Write("town.mif", kSample);
    folder.Write("config/geoshift/settings", settings);
    const RunResult run = folder.Run(kTryItAnswers);
    EXPECT_EQ(run.exitStatus, kComplete);
    EXPECT_EQ(folder.Read("town_new.mif"), kSampleConverted);
    EXPECT_NE(run.errors.find(kCopiedUnmoved), std::string::npos) << run.errors;
  }
  MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("config/geoshift/settings", "MoveAllObjects=1\n");
  const RunResult run = folder.RunCommandLine({"--to=-0.0032,0.0032", "town"});
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_EQ(folder.Read("town_new.mif"), kSampleConverted);
  EXPECT_NE(run.errors.find(kCopiedUnmoved), std::string::npos) << run.errors;
}

TEST(AllObjects, TheVerboseLineCountsTheKindsMovedBesides) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  const RunResult all = folder.RunCommandLine({"--all-objects", "-v", "town"});
  EXPECT_EQ(all.console,
            "town.mif -> town_new.mif: Region 1, Pline 2, Line 1, Point 1, Arc 1, Ellipse 1, "
            "Text 1, Rect 1, Roundrect 0, Multipoint 1, Collection 0\n");
  std::filesystem::remove(folder.path() / "town_new.mif");
  const RunResult seven = folder.RunCommandLine({"-v", "town"});
  EXPECT_EQ(seven.console,
            "town.mif -> town_new.mif: Region 1, Pline 2, Line 1, Point 1, Arc 1, Ellipse 1, "
            "Text 1\n");
}

struct KindCase {
  const char* name;
  std::vector<std::string> arguments;  // the transformation's options
  std::vector<std::string_view> lines;
  std::vector<std::string_view> converted;  // when the run completes
  std::string errorStart = "";              // else the start of its report's line
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kShift = {"--to=100,200"};
// A quarter turn about (1, 1), X doubled and Y halved, onto (10, 20): (2, 1) lands on
// (10, 20.5), a box from (0, 0) to (4, 2) on (6, 20) to (14, 21).
const std::vector<std::string> kTurned = {"--from=1,1", "--to=10,20", "--angle=90",
                                          "--scale=2,0.5"};

const KindCase kKindCases[] = {
    {"CenterOfARegionAndOfAPline",
     kTurned,
     {"Region 1", "  1", "2 1", "    Center 2 1", "Pline 1", "2 1", "    CENTER 2 1"},
     {"Region 1", "  1", "  10.0000000  20.5000000", "    Center   10.0000000  20.5000000",
      "Pline 1", "  10.0000000  20.5000000", "    CENTER   10.0000000  20.5000000"}},
    {"RectAndRoundrectStayUpright",
     kTurned,
     {"Rect 0 0 4 2", "    Pen (1,2,0)", "Roundrect 4 2 0 0", "  0.5",
      "    Brush (2,16777215,16777215)"},
     {"Rect    6.0000000  20.0000000  14.0000000  21.0000000", "    Pen (1,2,0)",
      "Roundrect    6.0000000  20.0000000  14.0000000  21.0000000   0.2500000",
      "    Brush (2,16777215,16777215)"}},
    {"MultipointWithItsSymbol",
     kShift,
     {"MultiPoint 2", "1 2", "3 4", "    Symbol (35,0,12)"},
     {"MultiPoint 2", " 101.0000000 202.0000000", " 103.0000000 204.0000000",
      "    Symbol (35,0,12)"}},
    {"CollectionOfARegionAPlineAndAMultipoint",
     kShift,
     {"COLLECTION 3", "  REGION 1", "    2", "  1 2", "  3 4", "    Center 2 3", "  PLINE 2",
      "  1 2", "  3 4", "  MULTIPOINT 1", "  5 6", "    Symbol (35,0,12)"},
     {"COLLECTION 3", "  REGION 1", "    2", " 101.0000000 202.0000000", " 103.0000000 204.0000000",
      "    Center  102.0000000 203.0000000", "  PLINE 2", " 101.0000000 202.0000000",
      " 103.0000000 204.0000000", "  MULTIPOINT 1", " 105.0000000 206.0000000",
      "    Symbol (35,0,12)"}},
    {"LabelLineAfterTheAngle",
     kShift,
     {"Text \"a\"", "  1 2 3 4", "  Angle 0", "  Label Line Simple 10.0 20.0"},
     {"Text \"a\"", "    101.0000000 202.0000000 103.0000000 204.0000000", "    Angle      0.0",
      "  Label Line Simple  110.0000000 220.0000000"}},
    // A text without its angle line hands the label line back to the data loop.
    {"LabelLineAfterAJustifyLine",
     kShift,
     {"Text \"a\"", "  1 2 3 4", "  Justify Center", "  Label Line Arrow 10.0 20.0"},
     {"Text \"a\"", "    101.0000000 202.0000000 103.0000000 204.0000000", "  Justify Center",
      "    Angle     0.0", "  Label Line Arrow  110.0000000 220.0000000"}},
    // The count said two parts; the second part's place holds a point.
    {"CollectionShortOfItsParts",
     kShift,
     {"Collection 2", "  Region 1", "    1", "  1 2", "Point 1 2"},
     {},
     "town.mif:10: GEOSHIFT [388"},
    {"CenterOfOneNumber", kShift, {"Center 1"}, {}, "town.mif:6: GEOSHIFT [403"},
};

class EveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryKind, IsMovedAsItsKindWithTheOption) {
  const KindCase& c = GetParam();
  MapFolder folder;
  folder.Write("town.mif", kHeader + CrLf(c.lines));
  std::vector<std::string> arguments = {"--all-objects"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.push_back("town");
  const RunResult run = folder.RunCommandLine(arguments);
  if (c.errorStart.empty()) {
    EXPECT_EQ(run.exitStatus, kComplete) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(folder.Read("town_new.mif"), kHeader + CrLf(c.converted) + "\x1a");
  } else {
    EXPECT_EQ(run.exitStatus, kReported);
    EXPECT_EQ(run.errors.substr(0, c.errorStart.size()), c.errorStart) << run.errors;
    EXPECT_NE(run.errors.find("[13]"), std::string::npos) << run.errors;
  }
  // Without the option the same map is copied as ever, its kinds counted in the note.
  MapFolder unmoved;
  unmoved.Write("town.mif", kHeader + CrLf(c.lines));
  std::vector<std::string> without(arguments.begin() + 1, arguments.end());
  const RunResult as = unmoved.RunCommandLine(without);
  EXPECT_EQ(as.exitStatus, kComplete) << as.errors;
  EXPECT_NE(as.errors.find(kCopiedUnmoved), std::string::npos) << as.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, EveryKind, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace geoshift::testing
