#include "fit/control_points.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

struct ReadingCase {
  const char* name;
  std::string text;
  // The points read, as x y x' y' and the line, when the file is taken.
  std::vector<ControlPoint> points;
  // Else the line refused and its text as quoted.
  size_t problemLine = 0;
  std::string problemText = "";
};

bool Same(const ControlPoint& a, const ControlPoint& b) {
  return a.x == b.x && a.y == b.y && a.targetX == b.targetX && a.targetY == b.targetY &&
         a.line == b.line;
}

// Fields parted by blanks, tabs or one comma; comments, blank lines and one header passed
// over; every other line refused with its number.
TEST(ReadControlPoints, TakesEachFormAndRefusesEveryOtherLineByItsNumber) {
  const std::vector<ReadingCase> cases = {
      {"Blanks", "1 2 3 4\n", {{1, 2, 3, 4, 1}}},
      {"TabsAndBlanks", " \t1\t2  3 \t 4 \t\n", {{1, 2, 3, 4, 1}}},
      {"Commas", "1,2,3,4\n5 , 6 ,7, 8\n", {{1, 2, 3, 4, 1}, {5, 6, 7, 8, 2}}},
      {"MixedSeparators", "1 2,3\t4", {{1, 2, 3, 4, 1}}},
      {"Decimals", "139.5468 35.3232 -0.0032 +.5\n", {{139.5468, 35.3232, -0.0032, 0.5, 1}}},
      {"Exponents", "1e3 2.5E-2 -1e+2 0\n", {{1000, 0.025, -100, 0, 1}}},
      {"CommentsAndBlankLines",
       "# control points\n\n1 2 3 4 # the church\n   \n#5 6 7 8\n9 8 7 6",
       {{1, 2, 3, 4, 3}, {9, 8, 7, 6, 6}}},
      {"Header", "x y x' y'\n1 2 3 4\n", {{1, 2, 3, 4, 2}}},
      {"HeaderOfACsv", "old_x,old_y,new_x,new_y\r\n1,2,3,4\r\n", {{1, 2, 3, 4, 2}}},
      {"HeaderAfterAComment", "# made by hand\nx y X Y\n1 2 3 4\n", {{1, 2, 3, 4, 3}}},
      {"LoneCarriageReturns", "1 2 3 4\r5 6 7 8\r", {{1, 2, 3, 4, 1}, {5, 6, 7, 8, 2}}},
      {"ByteOrderMark", "\xEF\xBB\xBFx y x' y'\n1 2 3 4\n", {{1, 2, 3, 4, 2}}},
      {"Empty", "", {}},
      {"OnlyAHeader", "x y x' y'\n", {}},
      {"ThreeNumbers", "1 2 3 4\n1 2 3\n", {}, 2, "1 2 3"},
      {"FiveNumbers", "1 2 3 4 5\n", {}, 1, "1 2 3 4 5"},
      {"TwoCommas", "1,,2,3,4\n", {}, 1, "1,,2,3,4"},
      {"LeadingComma", ",1,2,3,4\n", {}, 1, ",1,2,3,4"},
      {"TrailingComma", "1,2,3,4,\n", {}, 1, "1,2,3,4,"},
      {"AWordAmongNumbers", "1 2 3 4\n1 two 3 4  # mistyped\n", {}, 2, "1 two 3 4"},
      {"ASecondHeader", "x y x' y'\n1 2 3 4\nx y x' y'\n", {}, 3, "x y x' y'"},
      {"AFirstLineWithANumberIsNoHeader", "x 2 3 4\n1 2 3 4\n", {}, 1, "x 2 3 4"},
      {"DecimalComma", "1,5 2 3 4\n", {}, 1, "1,5 2 3 4"},
      {"Infinity", "inf 2 3 4\n", {}, 1, "inf 2 3 4"},
      {"NotANumber", "1 nan 3 4\n", {}, 1, "1 nan 3 4"},
      {"Hexadecimal", "0x10 2 3 4\n", {}, 1, "0x10 2 3 4"},
      {"TheDialoguesExponentLetter", "1D3 2 3 4\n", {}, 1, "1D3 2 3 4"},
      {"NumberRunningOn", "12abc 2 3 4\n", {}, 1, "12abc 2 3 4"},
      {"TwoSigns", "+-1 2 3 4\n", {}, 1, "+-1 2 3 4"},
      {"OutOfRange", "1e400 2 3 4\n", {}, 1, "1e400 2 3 4"},
      {"LineNumbersCountEveryEnding", "1 2 3 4\r\n\r\n\n\r1 2\n", {}, 5, "1 2"},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlPointsReading reading = ReadControlPoints(c.text);
    if (c.problemLine != 0) {
      EXPECT_EQ(reading.problem.line, c.problemLine);
      EXPECT_EQ(reading.problem.reason, "not four numbers x y x' y'");
      EXPECT_EQ(reading.problem.text, c.problemText);
      EXPECT_TRUE(reading.points.empty());
      continue;
    }
    EXPECT_EQ(reading.problem.reason, "");
    ASSERT_EQ(reading.points.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_TRUE(Same(reading.points[i], c.points[i])) << "point " << i;
    }
  }
}

// The numbers are the C library's correctly rounded decimals whatever the locale: the
// nearest double, to the last bit, also for texts between two doubles.
TEST(ReadControlPoints, NumbersAreCorrectlyRoundedDecimals) {
  // 1 + 2^-53, halfway between 1 and the next double, goes to the even one; a digit more
  // above it to the next.
  const ControlPointsReading reading = ReadControlPoints(
      "0.1 1.00000000000000011102230246251565404236316680908203125 "
      "1.000000000000000111022302462515654042363166809082031251 9007199254740993\n");
  ASSERT_EQ(reading.points.size(), 1u);
  EXPECT_EQ(reading.points[0].x, 0.1);
  EXPECT_EQ(reading.points[0].y, 1.0);
  EXPECT_EQ(reading.points[0].targetX, std::nextafter(1.0, 2.0));
  EXPECT_EQ(reading.points[0].targetY, 9007199254740992.0);
}

class ControlPointsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "geoshift_points_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

// A regular file is read whole; a folder, a device and a named pipe are refused without
// being read (a pipe without a writer would hold the open forever), a missing file by the
// system's reason.
TEST_F(ControlPointsFileTest, ReadsARegularFileAndRefusesEverythingElse) {
  const std::string text(200000, '#');  // more than one read's worth
  std::ofstream(Path("points.txt")) << text;
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder"));
  std::filesystem::create_symlink("/dev/null", Path("device"));
  const struct {
    std::string path;
    std::string problem;
  } cases[] = {
      {Path("points.txt"), ""},
      {Path("folder"), "a folder, not a file of control points"},
      {Path("device"), "not a regular file (a device, a pipe or a socket)"},
      {Path("pipe"), "not a regular file (a device, a pipe or a socket)"},
      {Path("missing.txt"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ControlPointsFile file = ReadControlPointsFile(c.path);
    EXPECT_EQ(file.problem, c.problem);
    EXPECT_EQ(file.bytes, c.problem.empty() ? text : "");
  }
}

}  // namespace
}  // namespace geoshift
