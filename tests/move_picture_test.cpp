// --svg: the picture of one map's move, read by a real renderer (rsvg-convert, Debian's
// librsvg2-bin): it renders, and the rendered picture has the new map's colour where the
// transformation puts the sample's outline and not where the outline was; the conversion's
// bytes are the same with it; a map that fails leaves no picture; the file is refused or
// replaced as a new map is; and a large map's picture stays small.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/map_lines.h"
#include "drawing/move_picture.h"
#include "drawing/svg_path.h"
#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "tests/shell_command.h"

namespace geoshift::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSample = ReadSourceFile("examples/town.mif");
// The README's shift: 0.0032 degrees west and north.
constexpr double kShiftX = -0.0032, kShiftY = 0.0032;

bool RendererAvailable() { return std::system("rsvg-convert --version >/dev/null 2>&1") == 0; }

// Renders the picture to a PNG beside it; rsvg-convert's exit status, and what it said.
int Render(const MapFolder& folder, const std::string& svg, const std::string& png,
           std::string* said) {
  return Shell("cd " + ShellQuoted(folder.path().string()) + " && rsvg-convert " +
                   ShellQuoted(svg) + " -o " + ShellQuoted(png),
               said);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  // The new map's blue, or a lighter shade of it where it is drawn smoothed over white: far
  // more blue than red, which neither the grey of the map before nor white has.
  bool IsAfterColour() const { return b - r > 50; }
  // The grey of the map before, or a shade of it over white.
  bool IsBeforeGrey() const { return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r < 235; }
};

// The colours at the pixels given, decoded from the PNG by tests/png_pixels.py.
std::vector<Rgb> Pixels(const MapFolder& folder, const std::string& png,
                        const std::vector<DevicePoint>& at) {
  std::string command = "/usr/bin/python3 " +
                        ShellQuoted(GEOSHIFT_SOURCE_DIR "/tests/png_pixels.py") + " " +
                        ShellQuoted((folder.path() / png).string());
  for (const DevicePoint& p : at) command += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  std::string output;
  EXPECT_EQ(Shell(command, &output), 0) << output;
  std::istringstream lines(output);
  std::vector<Rgb> colours;
  Rgb c;
  while (lines >> c.r >> c.g >> c.b) colours.push_back(c);
  EXPECT_EQ(colours.size(), at.size()) << output;
  return colours;
}

// The pixels of the square of the given radius round a point.
std::vector<DevicePoint> Around(DevicePoint p, long radius) {
  std::vector<DevicePoint> square;
  for (long dy = -radius; dy <= radius; ++dy) {
    for (long dx = -radius; dx <= radius; ++dx) square.push_back({p.x + dx, p.y + dy});
  }
  return square;
}

// The frame the program drew the folder's map and new map in, found by the same reading.
PictureFrame FrameOf(const MapFolder& folder, const std::string& map, const std::string& newMap) {
  MapShapeReader before(false), after(false);
  EXPECT_EQ(ReadMapLines((folder.path() / map).string(), before), 0);
  EXPECT_EQ(ReadMapLines((folder.path() / newMap).string(), after), 0);
  MovePicture picture;
  picture.before = &before.Shapes();
  picture.after = &after.Shapes();
  return MovePictureFrame(picture);
}

TEST(MovePicture, TheSamplesPictureHasTheMovedOutlineWhereTheTransformationPutsIt) {
  ASSERT_TRUE(RendererAvailable()) << "rsvg-convert is missing: scripts/install-deps installs "
                                      "librsvg2-bin";
  MapFolder folder;
  folder.Write("town.mif", kSample);
  const RunResult run = folder.RunCommandLine({"--to=-0.0032,0.0032", "--svg", "town.svg", "town"});
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  std::string said;
  ASSERT_EQ(Render(folder, "town.svg", "town.png", &said), 0) << said;
  EXPECT_EQ(said, "");

  // Points of the region's outline (139.55 35.32 to 139.56 35.33): its edges' middles.
  const PictureFrame frame = FrameOf(folder, "town.mif", "town_new.mif");
  const double outline[][2] = {
      {139.55, 35.325}, {139.555, 35.32}, {139.56, 35.325}, {139.5575, 35.33}};
  // Every pixel looked at, decoded in one pass: nine round where each point is, nine round
  // where it was.
  std::vector<DevicePoint> wanted;
  for (const auto& [x, y] : outline) {
    for (const DevicePoint p :
         Around(RoundedDevicePoint(frame.DeviceX(x + kShiftX), frame.DeviceY(y + kShiftY)), 1)) {
      wanted.push_back(p);
    }
    for (const DevicePoint p : Around(RoundedDevicePoint(frame.DeviceX(x), frame.DeviceY(y)), 1)) {
      wanted.push_back(p);
    }
  }
  const std::vector<Rgb> colours = Pixels(folder, "town.png", wanted);
  ASSERT_EQ(colours.size(), wanted.size());
  for (size_t point = 0; point < std::size(outline); ++point) {
    bool afterThere = false, beforeThere = false, afterWhereItWas = false;
    for (size_t i = 0; i < 9; ++i) afterThere |= colours[point * 18 + i].IsAfterColour();
    for (size_t i = 9; i < 18; ++i) {
      beforeThere |= colours[point * 18 + i].IsBeforeGrey();
      afterWhereItWas |= colours[point * 18 + i].IsAfterColour();
    }
    const DevicePoint is = wanted[point * 18 + 4], was = wanted[point * 18 + 13];
    EXPECT_TRUE(afterThere) << "no new map at " << is.x << "," << is.y << " (point " << point
                            << ")";
    EXPECT_TRUE(beforeThere) << "no map before at " << was.x << "," << was.y;
    EXPECT_FALSE(afterWhereItWas) << "the new map where the outline was: " << was.x << "," << was.y;
  }
  // The picture names the map, the transformation, the units and the lines copied unmoved.
  const std::string svg = folder.Read("town.svg").value_or("");
  for (const char* text : {"town.mif \xe2\x86\x92 town_new.mif", "--to=-0.0032,0.0032",
                           "longitude (degrees)", "Rect 1, Multipoint 1, Center 1"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The README's control points: its shift with a little noise.
const std::string kControlPoints = ReadSourceFile("examples/control_points.txt");

TEST(MovePicture, AFitsControlPointsAreDrawnWithTheirTargetsAndTheFactor) {
  ASSERT_TRUE(RendererAvailable()) << "rsvg-convert is missing: scripts/install-deps installs "
                                      "librsvg2-bin";
  MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("points.txt", kControlPoints);
  const RunResult run = folder.RunCommandLine({"--fit=points.txt", "--svg=town.svg", "town"});
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  std::string said;
  ASSERT_EQ(Render(folder, "town.svg", "town.png", &said), 0) << said;

  // The targets (the file's last two columns) are drawn as the target's red crosses; the
  // frame also takes in the control points, which lie within a pixel of the maps' box here.
  const PictureFrame frame = FrameOf(folder, "town.mif", "town_new.mif");
  std::vector<std::array<double, 2>> targets;
  std::istringstream lines(kControlPoints);
  for (std::string text; std::getline(lines, text);) {
    std::istringstream numbers(text);
    double x, y, targetX, targetY;
    if (numbers >> x >> y >> targetX >> targetY) targets.push_back({targetX, targetY});
  }
  ASSERT_EQ(targets.size(), 6u);
  std::vector<DevicePoint> wanted;
  for (const auto& [x, y] : targets) {
    for (const DevicePoint p : Around(RoundedDevicePoint(frame.DeviceX(x), frame.DeviceY(y)), 2)) {
      wanted.push_back(p);
    }
  }
  const std::vector<Rgb> colours = Pixels(folder, "town.png", wanted);
  ASSERT_EQ(colours.size(), wanted.size());
  const size_t square = 25;
  for (size_t point = 0; point < targets.size(); ++point) {
    bool red = false;
    for (size_t i = 0; i < square; ++i) {
      const Rgb& c = colours[point * square + i];
      red |= c.r - c.b > 80 && c.r - c.g > 80;
    }
    EXPECT_TRUE(red) << "no target drawn at control point " << point;
  }
  // The residuals of about 1e-5 degrees are drawn enlarged, and the picture says by how much.
  const std::string svg = folder.Read("town.svg").value_or("");
  for (const char* text :
       {"control point, target", "residual, fitted to target,", "(enlarged 100 times)"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }

  // Without a fit there are no control points to draw.
  MapFolder plain;
  plain.Write("town.mif", kSample);
  ASSERT_EQ(plain.RunCommandLine({"--to=-0.0032,0.0032", "--svg=town.svg", "town"}).exitStatus,
            kComplete);
  EXPECT_EQ(plain.Read("town.svg").value_or("control point").find("control point"),
            std::string::npos);
}

// The README shows the fit of examples/control_points.txt and the picture it draws
// (docs/town_move.svg): both must be what that command gives today.
TEST(ReadmeShowcase, TheFitAndThePictureAreWhatTheCommandGives) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("control_points.txt", kControlPoints);
  const RunResult run =
      folder.RunCommandLine({"--fit=control_points.txt", "--svg=town_move.svg", "town"});
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  std::string shown;
  std::istringstream lines(run.console);
  for (std::string line; std::getline(lines, line);) shown += "    " + line + "\n";
  EXPECT_NE(ReadSourceFile("README.md").find(shown), std::string::npos)
      << "README.md should show the fit as:\n"
      << shown;
  EXPECT_TRUE(
      SameBytes(folder.Read("town_move.svg").value_or(""), ReadSourceFile("docs/town_move.svg")))
      << "docs/town_move.svg is not the picture the README's command draws";
}

TEST(MovePicture, TheConversionWritesTheSameNewMapWithAPictureAsWithout) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--angle=30", "--scale=2,3"},
        std::vector<std::string>{"--to=-0.0032,0.0032", "--all-objects"}}) {
    MapFolder plain, drawn;
    plain.Write("town.mif", kSample);
    drawn.Write("town.mif", kSample);
    std::vector<std::string> withPicture = options;
    withPicture.insert(withPicture.end(), {"--svg=town.svg", "town"});
    std::vector<std::string> without = options;
    without.push_back("town");
    const RunResult a = plain.RunCommandLine(without);
    const RunResult b = drawn.RunCommandLine(withPicture);
    EXPECT_EQ(a.exitStatus, kComplete);
    EXPECT_EQ(b.exitStatus, a.exitStatus);
    EXPECT_EQ(b.errors, a.errors);
    EXPECT_EQ(b.console, a.console);
    EXPECT_TRUE(SameBytes(drawn.Read("town_new.mif").value_or("-"),
                          plain.Read("town_new.mif").value_or("")));
    EXPECT_TRUE(drawn.Read("town.svg").has_value());
  }
}

// The picture read and drawn on eight processes, the map cut into their ranges however small
// (the settings: ConversionJobs, ChunkedFromBytes), is the one drawn in one process, and the
// run says and writes the same. (drawing/ranged_shapes_test.cpp holds maps of every kind.)
TEST(MovePicture, ThePictureOnEveryProcessorIsTheOneDrawnInOne) {
  {
    const std::string& map = kSample;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--angle=30"},
          std::vector<std::string>{"--to=-0.0032,0.0032", "--all-objects"}}) {
      MapFolder one, many;
      one.Write("town.mif", map);
      many.Write("town.mif", map);
      many.Write("config/geoshift/settings", "ConversionJobs=8\nChunkedFromBytes=0\n");
      std::vector<std::string> drawn = options;
      drawn.insert(drawn.end(), {"--svg=town.svg", "town"});
      std::vector<std::string> inOne = drawn;
      inOne.insert(inOne.begin(), "--jobs=1");
      const RunResult a = one.RunCommandLine(inOne);
      const RunResult b = many.RunCommandLine(drawn);
      EXPECT_EQ(a.exitStatus, kComplete);
      EXPECT_EQ(b.exitStatus, a.exitStatus);
      EXPECT_EQ(b.errors, a.errors);
      EXPECT_EQ(b.console, a.console);
      EXPECT_TRUE(SameBytes(many.Read("town_new.mif").value_or("-"),
                            one.Read("town_new.mif").value_or("")));
      EXPECT_TRUE(
          SameBytes(many.Read("town.svg").value_or("-"), one.Read("town.svg").value_or("")));
    }
  }
}

TEST(MovePicture, AMapThatFailsLeavesNoPictureAndNoPartOfOne) {
  MapFolder folder;
  folder.Write("bad.mif", CrLf({"Version 300", "Data", "", "Point 1 2", "Point abc 2"}));
  folder.Write("old.svg", "an earlier picture");
  const RunResult run = folder.RunCommandLine({"--svg", "bad.svg", "bad"});
  EXPECT_EQ(run.exitStatus, kReported) << run.errors;
  EXPECT_FALSE(fs::exists(folder.path() / "bad.svg"));
  EXPECT_FALSE(fs::exists(folder.path() / "bad.svg.partial"));
  // A map that is not there at all is no different.
  const RunResult missing = folder.RunCommandLine({"--svg", "none.svg", "none"});
  EXPECT_EQ(missing.exitStatus, kReported);
  EXPECT_FALSE(fs::exists(folder.path() / "none.svg"));
}

TEST(MovePicture, AnExistingPictureIsRefusedBeforeTheMapIsConvertedUnlessForced) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  folder.Write("town.svg", "mine");
  const RunResult refused = folder.RunCommandLine({"--svg", "town.svg", "town"});
  EXPECT_EQ(refused.exitStatus, kReported);
  EXPECT_NE(refused.errors.find("town: not converted: the picture "), std::string::npos)
      << refused.errors;
  EXPECT_NE(refused.errors.find("(--force replaces it)"), std::string::npos) << refused.errors;
  EXPECT_EQ(folder.Read("town.svg"), "mine");
  EXPECT_FALSE(fs::exists(folder.path() / "town_new.mif"));

  const RunResult forced = folder.RunCommandLine({"--force", "--svg", "town.svg", "town"});
  EXPECT_EQ(forced.exitStatus, kComplete) << forced.errors;
  EXPECT_TRUE(folder.Read("town.svg").value_or("").starts_with("<?xml"));
}

TEST(MovePicture, NeitherTheMapNorItsNewMapIsEverReplacedByThePicture) {
  for (const char* target : {"town.mif", "town_new.mif"}) {
    MapFolder folder;
    folder.Write("town.mif", kSample);
    const RunResult run = folder.RunCommandLine({"--force", "--svg", target, "town"});
    EXPECT_EQ(run.exitStatus, kReported) << target;
    EXPECT_NE(run.errors.find("no picture written to "), std::string::npos) << run.errors;
    EXPECT_EQ(folder.Read("town.mif"), kSample);
    EXPECT_TRUE(folder.Read("town_new.mif").value_or("").ends_with("\x1a")) << target;
  }
}

TEST(MovePicture, TheCommandLineDrawsOneMapToAFile) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--svg", "p.svg", "a", "b"}, "geoshift: option '--svg' draws one map: give exactly one"},
      {{"--svg=-", "a"}, "geoshift: option '--svg' writes a file, not standard output: '-'"},
      {{"--svg=", "a"}, "geoshift: option '--svg' takes a file"},
      {{"a", "--svg"}, "geoshift: option '--svg' needs a value"},
      {{"--svg", "p.svg"}, "geoshift: no map given"},
  };
  for (const Case& c : cases) {
    MapFolder folder;
    const RunResult run = folder.RunCommandLine(c.arguments);
    EXPECT_EQ(run.exitStatus, 64) << c.error;
    EXPECT_TRUE(run.errors.starts_with(c.error)) << run.errors;
  }
}

TEST(MovePicture, TheMapOnStandardInputIsDrawnWhileItsNewMapGoesToStandardOutput) {
  ASSERT_TRUE(RendererAvailable());
  MapFolder file, filter;
  file.Write("town.mif", kSample);
  ASSERT_EQ(file.RunCommandLine({"--angle=30", "town"}).exitStatus, kComplete);
  RunOptions options;
  options.arguments = {"--angle=30", "--svg", "in.svg", "-"};
  const RunResult run = filter.Run(kSample, options);
  EXPECT_EQ(run.exitStatus, kComplete) << run.errors;
  EXPECT_TRUE(SameBytes(run.console, file.Read("town_new.mif").value_or("")));
  const std::string svg = filter.Read("in.svg").value_or("");
  EXPECT_NE(svg.find("standard input \xe2\x86\x92 standard output"), std::string::npos);
  std::string said;
  EXPECT_EQ(Render(filter, "in.svg", "in.png", &said), 0) << said;
}

TEST(MovePicture, AMapNamedWithMarkupRendersWithItsNameShownAsItIs) {
  ASSERT_TRUE(RendererAvailable());
  MapFolder folder;
  folder.Write("a<&'b.mif", kSample);
  const RunResult run = folder.RunCommandLine({"--svg", "p.svg", "a<&'b"}, "C.UTF-8");
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  const std::string svg = folder.Read("p.svg").value_or("");
  EXPECT_NE(svg.find("<title>a&lt;&amp;&apos;b.mif"), std::string::npos);
  std::string said;
  EXPECT_EQ(Render(folder, "p.svg", "p.png", &said), 0) << said;
}

// The picture of a map of a million points (bench/make_map.py's regions): drawn at the
// picture's resolution it stays under 5 MB, in path elements of a browser's usual size, and
// renders.
TEST(LargeMovePicture, AMillionPointMapsPictureStaysUnderFiveMegabytes) {
  ASSERT_TRUE(RendererAvailable());
  MapFolder folder;
  ASSERT_EQ(Shell("python3 " + ShellQuoted(GEOSHIFT_SOURCE_DIR "/bench/make_map.py") +
                  " --points 1000000 --per-region 1000 --decimals 6 " +
                  ShellQuoted((folder.path() / "map.mif").string()) + " 2>/dev/null"),
            0);
  const RunResult run = folder.RunCommandLine({"--angle=30", "--svg", "map.svg", "map"});
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  const std::string svg = folder.Read("map.svg").value_or("");
  EXPECT_GT(svg.size(), 100000u);
  EXPECT_LT(svg.size(), 5u * 1000 * 1000);
  for (size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1)) {
    const size_t end = svg.find('"', at + 4);
    // Every step is two numbers; a number starts each run of digits.
    size_t numbers = 0;
    for (size_t i = at + 4; i < end; ++i) {
      if (std::isdigit(static_cast<unsigned char>(svg[i])) &&
          !std::isdigit(static_cast<unsigned char>(svg[i - 1]))) {
        ++numbers;
      }
    }
    ASSERT_LE(numbers / 2, SvgPathWriter::kMostNodes + 2);
  }
  std::string said;
  EXPECT_EQ(Render(folder, "map.svg", "map.png", &said), 0) << said;
}

}  // namespace
}  // namespace geoshift::testing
