// geoshift --fit: the seven numbers fitted to control points agree with an independent
// least squares in numpy; the maps converted after the fit are the bytes the dialogue
// writes when its printed numbers are typed; and what cannot be fitted is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

constexpr int kUsage = 64;
const std::string kSample = ReadSourceFile("examples/town.mif");

// A plane transformation as its seven numbers, applied with the conversion's own constant
// for pi (the points it makes are the targets of exact control points).
struct Truth {
  double oldX, oldY, newX, newY, angle, scaleX, scaleY;
};
constexpr double kPi10 = 3.141592654;

struct PointSet {
  std::string name;  // "degenerate_..." when it must be refused; "similarity" in it: that model
  std::string text;  // the file
};

// The control points of the old positions moved by the truth, with seeded normal noise of
// the given size added to each target coordinate, written with all their digits.
std::string PointsText(const std::vector<std::pair<double, double>>& old, const Truth& t,
                       double noise, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> error(0, noise == 0 ? 1 : noise);
  const double r = kPi10 * t.angle / 180, c = std::cos(r), s = std::sin(r);
  std::string text = "# x y x' y', made for the test\nold_x,old_y,new_x,new_y\n";
  for (const auto& [x, y] : old) {
    double nx = t.newX + t.scaleX * ((x - t.oldX) * c - (y - t.oldY) * s);
    double ny = t.newY + t.scaleY * ((x - t.oldX) * s + (y - t.oldY) * c);
    if (noise != 0) {
      nx += error(random);
      ny += error(random);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%.17g %.17g, %.17g\t%.17g\n", x, y, nx, ny);
    text += line;
  }
  return text;
}

// Seeded old positions spread over a square of the given size about a centre.
std::vector<std::pair<double, double>> Scattered(double x, double y, double size, int count,
                                                 unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> place(-size / 2, size / 2);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < count; ++i) points.push_back({x + place(random), y + place(random)});
  return points;
}

const Truth kDatumStep = {139.55, 35.33, 139.5468, 35.3332, 0.0021, 1.00002, 0.99997};
const Truth kTurned = {406000, 3908000, 406120.5, 3907900.25, -12.5, 1.0004, 0.9993};
const Truth kSimilar = {139.55, 35.33, 139.5468, 35.3332, 0.31, 1.00005, 1.00005};
const Truth kBackwards = {0, 0, 10, 20, 171, 2.5, 0.4};

std::vector<PointSet> PointSets() {
  const auto kamakura = Scattered(139.552, 35.329, 0.02, 9, 1);
  const auto metres = Scattered(406500, 3908500, 3000, 12, 2);
  const auto many = Scattered(139.552, 35.329, 0.05, 300, 3);
  return {
      {"exact_full_datum_step", PointsText(kamakura, kDatumStep, 0, 0)},
      {"exact_full_metres", PointsText(metres, kTurned, 0, 0)},
      {"exact_full_backwards", PointsText(Scattered(0, 0, 10, 5, 4), kBackwards, 0, 0)},
      {"exact_similarity", PointsText(kamakura, kSimilar, 0, 0)},
      {"exact_similarity_two_points", PointsText({{1, 2}, {4, -3}}, kBackwards, 0, 0)},
      {"noisy_full_datum_step", PointsText(kamakura, kDatumStep, 2e-6, 11)},
      {"noisy_full_metres", PointsText(metres, kTurned, 0.05, 12)},
      {"noisy_full_many", PointsText(many, kDatumStep, 5e-6, 13)},
      {"noisy_full_three_points", PointsText(Scattered(5, 5, 10, 3, 5), kBackwards, 0.1, 14)},
      {"noisy_similarity", PointsText(kamakura, kSimilar, 2e-6, 15)},
      {"noisy_similarity_many", PointsText(many, kSimilar, 5e-6, 16)},
      {"degenerate_full_two_points", PointsText({{0, 0}, {1, 0}}, kTurned, 0, 0)},
      {"degenerate_similarity_one_point", PointsText({{3, 4}}, kSimilar, 0, 0)},
      {"degenerate_full_same_place",
       PointsText({{139.5, 35.3}, {139.5, 35.3}, {139.5, 35.3}}, kDatumStep, 1e-6, 17)},
      {"degenerate_full_on_one_line",
       PointsText({{139.5, 35.1}, {139.6, 35.2}, {139.7, 35.3}, {139.8, 35.4}}, kDatumStep, 1e-6,
                  18)},
      {"degenerate_full_mirrored",
       PointsText(Scattered(0, 0, 10, 6, 6), {0, 0, 0, 0, 20, 1.5, -0.5}, 0, 0)},
      {"degenerate_similarity_targets_the_same",
       PointsText(Scattered(0, 0, 10, 4, 7), {0, 0, 5, 5, 0, 1e-300, 1e-300}, 0, 0)},
  };
}

// Each point set fitted by geoshift (--json) and checked by numpy's own least squares:
// the seven numbers agree to 1e-9 of their size (the angle of a degree at the least, the
// reference points of the points' spread), and so do the residuals of the numbers as typed,
// down to a few units of the coordinates' last place; the degenerate sets, which numpy
// finds degenerate too, are refused.
TEST(FitAgainstNumpy, TheNumbersAndResidualsAgreeAndDegenerateSetsAreRefused) {
  const MapFolder folder;
  std::string names, expected;
  for (const PointSet& set : PointSets()) {
    folder.Write(set.name + ".txt", set.text);
    std::vector<std::string> arguments = {"--json", "--fit=" + set.name + ".txt"};
    if (set.name.find("similarity") != std::string::npos) {
      arguments.push_back("--fit-model=similarity");
    }
    const RunResult run = folder.RunCommandLine(arguments);
    folder.Write(set.name + ".out", run.console);
    folder.Write(set.name + ".err", run.errors);
    folder.Write(set.name + ".status", std::to_string(run.exitStatus));
    names += " " + set.name;
    expected += set.name + " ok\n";
  }
  const std::string command = "cd '" + folder.path().string() + "' && /usr/bin/python3 '" +
                              GEOSHIFT_SOURCE_DIR + "/tests/fit_check.py'" + names +
                              " > check.out 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(folder.Read("check.out").value_or("no output"), expected);
}

// The typed answers as the report gives them, in the dialogue's order.
std::vector<std::string> ReportedAnswers(const std::string& report) {
  std::vector<std::string> answers;
  for (const char* name : {"old X", "old Y", "new X", "new Y", "angle", "scale X", "scale Y"}) {
    const std::regex line(std::string("\n  ") + name + " +([^ \n]+)\n");
    std::smatch match;
    if (std::regex_search(report, match, line)) answers.push_back(match[1]);
  }
  return answers;
}

// --fit POINTS MAP converts the map as the dialogue does with the printed numbers typed, and
// as the printed options do; the report is the same as without a map.
TEST(FitAndConvert, TheMapIsTheDialoguesWithThePrintedNumbersTyped) {
  const auto kamakura = Scattered(139.552, 35.329, 0.02, 9, 21);
  const struct {
    const char* name;
    std::string points;
    std::vector<std::string> model;
  } cases[] = {
      {"Full", PointsText(kamakura, kDatumStep, 3e-6, 22), {}},
      {"Similarity", PointsText(kamakura, kSimilar, 3e-6, 23), {"--fit-model=similarity"}},
      {"AShiftAlone", PointsText(kamakura, {0, 0, -0.0032, 0.0032, 0, 1, 1}, 0, 0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MapFolder folder;
    folder.Write("town.mif", kSample);
    folder.Write("points.txt", c.points);
    std::vector<std::string> fitOnly = {"--fit=points.txt"};
    fitOnly.insert(fitOnly.end(), c.model.begin(), c.model.end());
    const RunResult report = folder.RunCommandLine(fitOnly);
    ASSERT_EQ(report.exitStatus, 0) << report.errors;
    const std::vector<std::string> answers = ReportedAnswers(report.console);
    ASSERT_EQ(answers.size(), 7u) << report.console;

    std::vector<std::string> withMap = fitOnly;
    withMap.push_back("town");
    const RunResult fitted = folder.RunCommandLine(withMap);
    ASSERT_EQ(fitted.exitStatus, 0) << fitted.errors;
    EXPECT_EQ(fitted.console, report.console);
    const std::string fittedMap = folder.Read("town_new.mif").value_or("none");
    std::filesystem::remove(folder.path() / "town_new.mif");

    const RunResult dialogue = folder.Run(Answers("town", answers[0], answers[1], answers[2],
                                                  answers[3], answers[4], answers[5], answers[6]));
    ASSERT_EQ(dialogue.exitStatus, 0) << dialogue.errors;
    EXPECT_EQ(folder.Read("town_new.mif").value_or("none"), fittedMap);
    std::filesystem::remove(folder.path() / "town_new.mif");

    // The printed options give the same map too.
    std::smatch options;
    ASSERT_TRUE(std::regex_search(report.console, options, std::regex("\nOptions: ([^\n]+)\n")));
    std::vector<std::string> optionArguments;
    const std::string optionLine = options[1];
    for (size_t at = 0; at < optionLine.size();) {
      const size_t blank = std::min(optionLine.find(' ', at), optionLine.size());
      optionArguments.push_back(optionLine.substr(at, blank - at));
      at = blank + 1;
    }
    optionArguments.push_back("town");
    const RunResult typed = folder.RunCommandLine(optionArguments);
    ASSERT_EQ(typed.exitStatus, 0) << typed.errors;
    EXPECT_EQ(folder.Read("town_new.mif").value_or("none"), fittedMap);
    EXPECT_NE(fittedMap, kSample);
  }
}

// -q leaves the fit's own lines (they are the result), and a map on standard input, whose
// new map is standard output, has the fit's lines on standard error.
TEST(FitAndConvert, QuietKeepsTheFitAndAFilterHasItOnStandardError) {
  const MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("points.txt", PointsText(Scattered(139.552, 35.329, 0.02, 5, 31), kDatumStep, 0, 0));
  const RunResult loud = folder.RunCommandLine({"--fit=points.txt"});
  ASSERT_EQ(loud.exitStatus, 0);
  EXPECT_EQ(folder.RunCommandLine({"-q", "--fit=points.txt"}).console, loud.console);
  const RunResult file = folder.RunCommandLine({"-q", "--fit=points.txt", "town"});
  ASSERT_EQ(file.exitStatus, 0);
  const std::string fileMap = folder.Read("town_new.mif").value_or("none");
  const std::string command = "cd '" + folder.path().string() + "' && LC_ALL=C '" +
                              GEOSHIFT_BINARY +
                              "' -q --fit=points.txt - < town.mif > filtered.mif 2> fit.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.Read("filtered.mif").value_or("none"), fileMap);
  EXPECT_EQ(folder.Read("fit.txt").value_or("none"), loud.console);
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string error;  // all of standard error
};

// What cannot be fitted, and what contradicts a fit, is refused with one line; no map is
// converted.
TEST(FitRefusals, EachSaysWhyAndConvertsNothing) {
  const MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("points.txt", "0 0 1 1\n1 0 2 1\n0 1 1 2\n");
  folder.Write("malformed.txt", "x y x' y'\n0 0 1 1\n\n1 0 2  # one short\n");
  folder.Write("two.txt", "0 0 1 1\n1 0 2 1\n");
  folder.Write("line.txt", "0 0 1 1\n1 1 2 2\n2 2 3 3\n");
  folder.Write("same.txt", "5 5 1 1\n5 5 2 1\n5 5 2 2\n");
  folder.Write("mirror.txt", "0 0 0 0\n1 0 1 0\n0 1 0 -1\n");
  folder.Write("a\033b.txt", "0 0 1 1\n");
  std::filesystem::create_directory(folder.path() / "folder");
  const std::string see = " (see geoshift --help)\n";
  const std::vector<RefusalCase> cases = {
      {"WithAnAngle",
       {"--fit=points.txt", "--angle=1", "town"},
       kUsage,
       "geoshift: option '--fit' finds the transformation itself: it cannot be given with "
       "'--angle'" +
           see},
      {"WithAScaleBefore",
       {"--scale=2", "--fit", "points.txt", "town"},
       kUsage,
       "geoshift: option '--fit' finds the transformation itself: it cannot be given with "
       "'--scale'" +
           see},
      {"AModelWithoutTheFit",
       {"--fit-model=similarity", "town"},
       kUsage,
       "geoshift: option '--fit-model' chooses the form --fit fits, and --fit is not given" + see},
      {"AnUnknownModel",
       {"--fit=points.txt", "--fit-model=affine"},
       kUsage,
       "geoshift: option '--fit-model' takes similarity or full: 'affine'" + see},
      {"AMissingFile",
       {"--fit=missing.txt", "town"},
       1,
       "geoshift: --fit: missing.txt: No such file or directory\n"},
      {"AFolder",
       {"--fit=folder", "town"},
       1,
       "geoshift: --fit: folder: a folder, not a file of control points\n"},
      {"ADevice",
       {"--fit=/dev/null", "town"},
       1,
       "geoshift: --fit: /dev/null: not a regular file (a device, a pipe or a socket)\n"},
      {"AMalformedLine",
       {"--fit=malformed.txt", "town"},
       1,
       "geoshift: --fit: malformed.txt:4: not four numbers x y x' y': '1 0 2'\n"},
      {"TooFewForTheFullForm",
       {"--fit=two.txt", "town"},
       1,
       "geoshift: --fit: two.txt: 2 control points; the full form needs at least 3 (the "
       "similarity, --fit-model=similarity, needs 2)\n"},
      {"OnOneLine",
       {"--fit=line.txt", "town"},
       1,
       "geoshift: --fit: line.txt: the control points' old positions (x y) lie on one line: "
       "the two scales cannot both be found (the similarity, --fit-model=similarity, fits "
       "one)\n"},
      {"TheSamePlace",
       {"--fit=same.txt", "--fit-model=similarity", "town"},
       1,
       "geoshift: --fit: same.txt: the control points' old positions (x y) are all the same "
       "place\n"},
      {"Mirrored",
       {"--fit=mirror.txt", "town"},
       1,
       "geoshift: --fit: mirror.txt: the best fit needs the scales 1 and -1, and no angle turns "
       "them both above 0: the targets are mirrored, and geoshift has no mirror\n"},
      {"ANameWithAControlByte",
       {"--fit=a\033b.txt"},
       1,
       "geoshift: --fit: 'a'$'\\033''b.txt': 1 control point; the full form needs at least 3 "
       "(the similarity, --fit-model=similarity, needs 2)\n"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = folder.RunCommandLine(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.errors, c.error);
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(folder.Read("town_new.mif"));
  }
}

}  // namespace
}  // namespace geoshift::testing
