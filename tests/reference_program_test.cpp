// The lean reference program of bench/ (the point lines alone, with the same exact rules)
// against geoshift on seeded generated maps: every point line it writes must be geoshift's
// line byte for byte, and every other line it copies. The benchmark's ratio to it is only a
// measure of geoshift's overhead while the two agree.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/map_run.h"

extern char** environ;

namespace geoshift::testing {
namespace {

// A generated map: its bytes and, for every line, whether it is a point line of a region or
// a polyline (two numeric fields), the only lines the reference converts.
struct GeneratedMap {
  std::string text;
  std::vector<bool> pointLine;

  void Add(std::string line, bool point = false) {
    text += line;
    text += "\r\n";
    pointLine.push_back(point);
  }
};

// Coordinate fields of every shape the conversion reads differently: short numbers
// (single precision), long ones, whole ones (integers), signs, leading zeros, exponent
// letters, type suffixes, more digits than are kept, values below 1 and values whose
// mapped picture overflows or carries.
class FieldMaker {
 public:
  explicit FieldMaker(uint32_t seed) : random_(seed) {}

  std::string Field() {
    const int kind = Pick(0, 19);
    char text[96];
    switch (kind) {
      case 0:
        return Fixed(Uniform(-999, 999), Pick(0, 12));
      case 1:  // short: fewer than eight significant digits
        return Fixed(Uniform(-99, 99), Pick(1, 4));
      case 2:
        return Fixed(Uniform(-0.001, 0.001), Pick(6, 12));
      case 3:  // whole numbers of 16 and 32 bits and beyond
        std::snprintf(text, sizeof text, "%lld",
                      static_cast<long long>(Uniform(-1, 1) * (Pick(0, 1) ? 40000 : 3e9)));
        return text;
      case 4:
        return "+" + Fixed(Uniform(0, 180), Pick(0, 9));
      case 5:
        return "00" + Fixed(Uniform(0, 9), Pick(1, 8));
      case 6:
        return "." + std::to_string(Pick(0, 999999));
      case 7:
        return Fixed(Uniform(1, 9), Pick(1, 3)) + (Pick(0, 1) ? "E" : "e") +
               std::to_string(Pick(-3, 2));
      case 8:
        return Fixed(Uniform(1, 9), Pick(1, 9)) + (Pick(0, 1) ? "D" : "d") +
               std::to_string(Pick(-3, 2));
      case 9: {
        static constexpr const char* kSuffixed[] = {"12&",  "7%",   "2.5!",    "3#", "70000%",
                                                    "2.5%", "1.5&", "-40000%", "4!", "1.5E"};
        return kSuffixed[Pick(0, 9)];
      }
      case 10: {  // more significant digits than the 19 of a word, and than the 28 kept
        std::string digits = std::to_string(Pick(1, 9));
        const int length = Pick(18, 34);
        while (static_cast<int>(digits.size()) < length)
          digits += static_cast<char>('0' + Pick(0, 9));
        const int point = Pick(1, length);
        return digits.substr(0, point) + "." + digits.substr(point);
      }
      case 11: {  // values at the picture's edges
        static constexpr const char* kEdges[] = {"999.99999996",
                                                 "-999.99999996",
                                                 "9999.99999995",
                                                 "9999.99999996",
                                                 "99.99999999",
                                                 "0.00000005",
                                                 "-0.00000001",
                                                 "12345.6",
                                                 "-1234.5",
                                                 "0.00390625",
                                                 "12.25",
                                                 "48.25",
                                                 "-0",
                                                 "-0.0",
                                                 "0",
                                                 "1e20",
                                                 "-99999.96",
                                                 "1234567",
                                                 "0.5",
                                                 "-0.5",
                                                 "10",
                                                 "100",
                                                 "-1000",
                                                 "1E1",
                                                 "2"};
        return kEdges[Pick(0, 24)];
      }
      default:  // the latitude and longitude of a real map
        return Fixed(kind % 2 ? Uniform(122, 154) : Uniform(20, 46), Pick(5, 8));
    }
  }

  // A point line: the two fields with blanks of several widths around them.
  std::string PointLine() {
    static constexpr const char* kBlanks[] = {"", " ", "  ", "    "};
    return kBlanks[Pick(0, 3)] + Field() + kBlanks[Pick(1, 3)] + Field() + kBlanks[Pick(0, 2)];
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  static std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
  }

  std::mt19937 random_;
};

GeneratedMap MakeMap(uint32_t seed, int objects) {
  FieldMaker fields(seed);
  GeneratedMap map;
  for (const char* line :
       {"Version 300", "Charset \"WindowsJapanese\"", "Delimiter \",\"",
        "CoordSys Earth Projection 1, 0", "Columns 1", "  Name Char(40)", "Data", ""})
    map.Add(line);
  for (int object = 0; object < objects; ++object) {
    switch (fields.Pick(0, 5)) {
      case 0:
      case 1: {
        const int polygons = fields.Pick(1, 3);
        map.Add("Region  " + std::to_string(polygons));
        for (int polygon = 0; polygon < polygons; ++polygon) {
          const int points = fields.Pick(1, 40);
          map.Add("  " + std::to_string(points));
          for (int i = 0; i < points; ++i) map.Add(fields.PointLine(), true);
        }
        map.Add("    Pen (1,2,0)");
        map.Add("    Brush (2,16777215,16777215)");
        map.Add("    Center " + fields.Field() + " " + fields.Field());
        break;
      }
      case 2: {
        const int points = fields.Pick(1, 20);
        map.Add("Pline " + std::to_string(points));
        for (int i = 0; i < points; ++i) map.Add(fields.PointLine(), true);
        map.Add("    Pen (2,2,255)");
        break;
      }
      case 3: {
        map.Add("Pline Multiple 2");
        for (int section = 0; section < 2; ++section) {
          const int points = fields.Pick(2, 6);
          map.Add("  " + std::to_string(points));
          for (int i = 0; i < points; ++i) map.Add(fields.PointLine(), true);
        }
        map.Add("    Smooth");
        break;
      }
      case 4:  // kinds converted on their keyword line
        map.Add("Line " + fields.Field() + " " + fields.Field() + " " + fields.Field() + " " +
                fields.Field());
        map.Add("Point " + fields.Field() + " " + fields.Field());
        map.Add("    Symbol (35,0,12)");
        map.Add("Ellipse 139.5 35.3 139.6 35.4");
        break;
      default:  // a text, whose box line has four numeric fields
        map.Add("Text");
        map.Add("    \"label\"");
        map.Add("    " + fields.Field() + " " + fields.Field() + " " + fields.Field() + " " +
                fields.Field());
        map.Add("    Font (\"Arial\",0,12,0)");
        map.Add("    Angle 30");
        break;
    }
  }
  return map;
}

std::vector<std::string_view> CrLfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

// Runs the reference program in folder on map.mif into reference.mif; its exit status.
int RunReference(const MapFolder& folder, const std::vector<std::string>& numbers) {
  std::vector<std::string> args = {GEOSHIFT_REFERENCE, (folder.path() / "map.mif").string(),
                                   (folder.path() / "reference.mif").string()};
  args.insert(args.end(), numbers.begin(), numbers.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Transformation {
  const char* name;
  std::vector<std::string> numbers;  // old X, old Y, new X, new Y, angle, scale X, scale Y
};

class ReferenceProgram : public ::testing::TestWithParam<Transformation> {};

TEST_P(ReferenceProgram, WritesGeoshiftsPointLinesAndCopiesTheRest) {
  const std::vector<std::string>& n = GetParam().numbers;
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const GeneratedMap map = MakeMap(seed, 150);
    MapFolder folder;
    folder.Write("map.mif", map.text);
    const RunResult run = folder.Run(Answers("map", n[0], n[1], n[2], n[3], n[4], n[5], n[6]));
    ASSERT_EQ(run.exitStatus, kComplete) << run.console;
    ASSERT_EQ(RunReference(folder, n), 0);
    std::string converted = folder.Read("map_new.mif").value_or("");
    ASSERT_FALSE(converted.empty());
    ASSERT_EQ(converted.back(), '\x1a');
    converted.pop_back();
    const std::string reference = folder.Read("reference.mif").value_or("");

    const std::vector<std::string_view> input = CrLfLines(map.text);
    const std::vector<std::string_view> geoshift = CrLfLines(converted);
    const std::vector<std::string_view> lean = CrLfLines(reference);
    ASSERT_EQ(input.size(), map.pointLine.size());
    ASSERT_EQ(geoshift.size(), input.size());
    ASSERT_EQ(lean.size(), input.size());
    int points = 0, changed = 0;
    for (size_t i = 0; i < input.size(); ++i) {
      if (map.pointLine[i]) {
        ++points;
        changed += lean[i] != input[i];
        ASSERT_EQ(lean[i], geoshift[i]) << "line " << i + 1 << ": " << input[i];
      } else {
        ASSERT_EQ(lean[i], input[i]) << "line " << i + 1;
      }
    }
    EXPECT_GT(points, 1000);
    // The reference has really converted them: hardly a point line reads as it did.
    EXPECT_GT(changed, points / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transformations, ReferenceProgram,
    ::testing::Values(
        Transformation{"Identity", {"0", "0", "0", "0", "0", "1", "1"}},
        Transformation{"PureShift", {"0", "0", "-0.0032", "0.0032", "0", "1", "1"}},
        Transformation{"Turn30", {"0", "0", "0", "0", "30", "1", "1"}},
        Transformation{"QuarterTurnScaled", {"1", "-2", "3", "4", "90", "2", "0.5"}},
        Transformation{"Everything",
                       {"139.5", "35.25", "140.125", "36", "-47.5", "1.000001", "0.999999"}},
        Transformation{"ScalesNotAboveZero", {"0", "0", "1e2", "-0", "180", "-1", "0"}}),
    [](const ::testing::TestParamInfo<Transformation>& param) { return param.param.name; });

}  // namespace
}  // namespace geoshift::testing
