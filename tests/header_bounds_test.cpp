// The Bounds of a map's CoordSys line as a script sees them: moved with the map under
// --all-objects (and MoveAllObjects=1 for the dialogue), and otherwise left as they were
// with a note at the end when a moved coordinate falls outside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gdal_reader.h"
#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

// 変換した座標がBoundsの外にある, and the option's part of the note, in code page 932.
const std::string kOutsideCp932 =
    "\x95\xcf\x8a\xb7\x82\xb5\x82\xbd\x8d\xc0\x95\x57\x82\xaa"
    "Bounds\x82\xcc\x8a\x4f\x82\xc9\x82\xa0\x82\xe9";
const std::string kOptionCp932 = " (--all-objects / MoveAllObjects=1 \x82\xc5\x88\xda\x93\xae)";

// The note as standard error shows it in the C locale, where the runs are made.
std::string OutsideNote(std::string_view map, std::string_view bounds) {
  return InTheCLocale(std::string(map) + ": " + kOutsideCp932 + ": " + std::string(bounds) +
                      kOptionCp932 + "\n");
}

constexpr std::string_view kProjectedCoordSys =
    "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000 Bounds "
    "(-7845061.1011, -15524202.1641) (8645061.1011, 4470074.53373)";
constexpr std::string_view kSquareCoordSys =
    "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";

// A header with the CoordSys line given, then the data lines.
std::string MapWith(std::string_view coordSys, const std::vector<std::string_view>& data) {
  std::vector<std::string_view> lines = {"Version 300",
                                         "Charset \"Neutral\"",
                                         "Delimiter \",\"",
                                         coordSys,
                                         "Columns 1",
                                         "  ID Integer",
                                         "Data",
                                         ""};
  lines.insert(lines.end(), data.begin(), data.end());
  return CrLf(lines);
}

// A projected map in metres as the British National Grid writes it, with a point and a
// polyline inside its Bounds.
const std::string kProjectedMap =
    MapWith(kProjectedCoordSys, {"Point 406547.2 286123.5", "    Symbol (35,0,12)", "Pline 2",
                                 "406000 286000", "407000 287000", "    Pen (1,2,0)"});

// The lines of a map's bytes, without their CR LF.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at));
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Line index of a map's bytes (from 0), or a mark that it has none.
std::string LineOf(const std::string& bytes, size_t index) {
  const std::vector<std::string> lines = LinesOf(bytes);
  return index < lines.size() ? lines[index] : "(no such line)";
}

// Converts map.mif in a folder of its own with the command line's arguments.
struct Converted {
  RunResult run;
  std::string newMap;
};
Converted ConvertWith(const std::string& map, std::vector<std::string> arguments) {
  MapFolder folder;
  folder.Write("map.mif", map);
  arguments.push_back("map");
  Converted converted;
  converted.run = folder.RunCommandLine(arguments);
  // A stopped run leaves its map under the working name only.
  const bool finished = converted.run.exitStatus == kComplete;
  converted.newMap = folder.Read(finished ? "map_new.mif" : "map_new.mif.partial").value_or("");
  if (!finished) {
    EXPECT_FALSE(folder.Read("map_new.mif").has_value());
  }
  return converted;
}

TEST(MovedBounds, UnderTheOptionTheBoundsAreTheMovedBoxAndEveryOtherByteIsAsWithout) {
  const Converted moved = ConvertWith(kProjectedMap, {"--all-objects", "--to=1000,2000"});
  const Converted left = ConvertWith(kProjectedMap, {"--to=1000,2000"});
  ASSERT_EQ(moved.run.exitStatus, kComplete) << moved.run.errors;
  ASSERT_EQ(left.run.exitStatus, kComplete) << left.run.errors;
  EXPECT_EQ(moved.run.errors, "");
  const std::vector<std::string> movedLines = LinesOf(moved.newMap);
  const std::vector<std::string> leftLines = LinesOf(left.newMap);
  ASSERT_EQ(movedLines.size(), leftLines.size());
  EXPECT_EQ(movedLines[3],
            "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000 Bounds "
            "(-7844061.1011, -15522202.1641) (8646061.1011, 4472074.53373)");
  // Without the option the line is the map's own; every other line is the same in both.
  EXPECT_EQ(leftLines[3], kProjectedCoordSys);
  for (size_t i = 0; i < movedLines.size(); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(movedLines[i], leftLines[i]) << "line " << i + 1;
  }
}

// A quarter turn and a stretch: the box that holds the four turned corners (the rounded
// pi leaves the cosine at about -2.05e-10), each number in the coordinate picture's form;
// the letter case, the blanks and what follows are kept.
TEST(MovedBounds, ATurnedBoxIsHeldByTheUprightBoxOfItsCorners) {
  const std::string map =
      MapWith("coordsys nonearth units \"m\" BOUNDS ( 0 ,0 )( 1000, 500 ) ", {"Point 1000 500"});
  const Converted moved = ConvertWith(map, {"--all-objects", "--angle=90", "--scale=2,1"});
  ASSERT_EQ(moved.run.exitStatus, kComplete) << moved.run.errors;
  EXPECT_EQ(LineOf(moved.newMap, 3),
            "coordsys nonearth units \"m\" BOUNDS ( -1000.00000041021 ,-0.0000001 )( 0.0000000, "
            "1000.0000000 ) ");
  // The far corner, written as a point, lies within the new Bounds as written.
  EXPECT_EQ(LineOf(moved.newMap, 8), "Point -1000.00000041021 999.9999999");
}

TEST(MovedBounds, TheDialogueMovesThemWithTheSettingAndTheIdentityKeepsEveryValue) {
  MapFolder folder;
  folder.Write("map.mif", kProjectedMap);
  folder.Write("config/geoshift/settings", "MoveAllObjects=1\n");
  std::filesystem::permissions(folder.path() / "config/geoshift",
                               std::filesystem::perms::owner_all);
  const RunResult run = folder.Run(IdentityAnswers("map"));
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Numbers too wide for the picture are written in its general form, which gives these
  // back digit for digit.
  EXPECT_EQ(LineOf(folder.Read("map_new.mif").value_or(""), 3), kProjectedCoordSys);
}

// Bounds that are not four numbers are no box to move: the line is copied as it is, and
// without the option nothing is said of it.
TEST(MovedBounds, BoundsThatAreNotFourNumbersAreLeftAsTheyAre) {
  for (const std::string_view coordSys :
       {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000)",
        "CoordSys NonEarth Units \"m\" Bounds (0, 0) (abc, 1000)",
        "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1e999, 1000)"}) {
    SCOPED_TRACE(coordSys);
    const std::string map = MapWith(coordSys, {"Point 5000 5000"});
    for (const bool option : {true, false}) {
      std::vector<std::string> arguments = {"--to=1,1"};
      if (option) arguments.push_back("--all-objects");
      const Converted converted = ConvertWith(map, arguments);
      EXPECT_EQ(converted.run.exitStatus, kComplete);
      EXPECT_EQ(converted.run.errors, "");
      EXPECT_EQ(LineOf(converted.newMap, 3), coordSys);
    }
  }
}

// A corner moved past the double range stops the run as a coordinate would, with error 6,
// at statement 64 on the CoordSys line; the lines before it are kept. Without the option
// the same map converts.
TEST(MovedBounds, ACornerMovedPastTheDoubleRangeIsAnOverflowAtStatement64) {
  const std::string map = MapWith("CoordSys NonEarth Units \"m\" Bounds (0, 0) (1E300, 1)", {});
  const Converted moved = ConvertWith(map, {"--all-objects", "--scale=1E10,1"});
  EXPECT_EQ(moved.run.exitStatus, kReported);
  EXPECT_TRUE(moved.run.errors.starts_with(
      InTheCLocale("map.mif:4: GEOSHIFT [64\x8d\x73]:\x83\x47\x83\x89\x81[[6]")))
      << moved.run.errors;
  EXPECT_EQ(moved.newMap, CrLf({"Version 300", "Charset \"Neutral\"", "Delimiter \",\""}) + "\x1a");
  const Converted left = ConvertWith(map, {"--scale=1E10,1"});
  EXPECT_EQ(left.run.exitStatus, kComplete);
  EXPECT_EQ(left.newMap, map + "\x1a");
}

// Each kind the run moves counts: a map whose one object of that kind is moved past the
// right edge of its Bounds gets the note, once, after the map's end; the new map is every
// byte what it is without a Bounds in the header.
TEST(BoundsNote, EveryMovedCoordinateCountsAndTheNoteComesOnce) {
  struct Case {
    const char* name;
    std::vector<std::string_view> data;
  };
  const Case cases[] = {
      {"Point", {"Point 950 10", "Point 990 20"}},
      {"Line", {"Line 10 10 950 20"}},
      {"Pline", {"Pline 2", "10 10", "950 20"}},
      {"Region", {"Region 1", "  3", "10 10", "950 20", "10 20"}},
      {"Arc", {"Arc 10 10 950 20 0 90"}},
      {"Ellipse", {"Ellipse 10 10 950 20"}},
      {"Text box",
       {"Text", "    \"x\"", "    10 10 950 20", "    Font (\"Arial\",0,12,0)", "    Angle 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted converted = ConvertWith(MapWith(kSquareCoordSys, c.data), {"--to=100,0"});
    EXPECT_EQ(converted.run.exitStatus, kComplete);
    EXPECT_EQ(converted.run.errors, OutsideNote("map.mif", "Bounds (0, 0) (1000, 1000)"));
    const Converted plain =
        ConvertWith(MapWith("CoordSys NonEarth Units \"m\"", c.data), {"--to=100,0"});
    EXPECT_EQ(plain.run.errors, "");
    const std::string header = MapWith(kSquareCoordSys, {});
    const std::string plainHeader = MapWith("CoordSys NonEarth Units \"m\"", {});
    EXPECT_EQ(converted.newMap, header + plain.newMap.substr(plainHeader.size()));
  }
}

TEST(BoundsNote, NoneWhenEveryCoordinateStaysInsideOrThereAreNoBoundsOrTheRunStopped) {
  struct Case {
    const char* name;
    std::string map;
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      // On the edges is inside.
      {"inside", MapWith(kSquareCoordSys, {"Point 0 0", "Line 1000 1000 500 0"}), {}, kComplete},
      {"no Bounds", MapWith("CoordSys NonEarth Units \"m\"", {"Point 5000 0"}), {}, kComplete},
      {"only copied lines outside",
       MapWith(kSquareCoordSys, {"Rect 5000 5000 6000 6000", "    Pen (1,2,0)"}),
       {},
       kComplete},
      {"outside, but the run stopped",
       MapWith(kSquareCoordSys, {"Point 5000 0", "Region 1", "3"}),
       {},
       kReported},
      // Moved with the map, the Bounds are no longer the ones compared with.
      {"outside, under the option",
       MapWith(kSquareCoordSys, {"Point 5000 0"}),
       {"--all-objects"},
       kComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted converted = ConvertWith(c.map, c.arguments);
    EXPECT_EQ(converted.run.exitStatus, c.status);
    EXPECT_EQ(converted.run.errors.find(kOutsideCp932), std::string::npos) << converted.run.errors;
  }
}

// The note is the dialogue's too, after the note on lines copied unmoved; in a UTF-8 locale
// it is in UTF-8, as every note.
TEST(BoundsNote, TheDialogueSaysItAfterTheUnmovedLinesInTheLocalesCharacters) {
  MapFolder folder;
  folder.Write("map.mif", MapWith("CoordSys NonEarth Units \"m\" Bounds (-1.5e3, 0) (1000, 1e3)",
                                  {"Rect 1 2 3 4", "Point 2000 1"}));
  RunOptions options;
  options.locale = "C.UTF-8";
  const RunResult run = folder.Run(IdentityAnswers("map"), options);
  EXPECT_EQ(run.exitStatus, kComplete);
  const std::string note =
      "map.mif: 変換した座標がBoundsの外にある: Bounds (-1.5e3, 0) (1000, 1e3) (--all-objects / "
      "MoveAllObjects=1 で移動)\n";
  EXPECT_TRUE(run.errors.starts_with("map.mif: 座標を変換せずに写した行: Rect 1")) << run.errors;
  ASSERT_GE(run.errors.size(), note.size());
  EXPECT_EQ(run.errors.substr(run.errors.size() - note.size()), note);
  EXPECT_EQ(run.errors.find(note), run.errors.rfind(note));
}

// A batch says it for each map it holds for, in the order given, whether the maps are
// converted one after another or at once.
TEST(BoundsNote, ABatchSaysItForEachMapThatHasItInOrder) {
  MapFolder folder;
  folder.Write("a.mif", MapWith(kSquareCoordSys, {"Point 999.5 1"}));
  folder.Write("b.mif", MapWith(kSquareCoordSys, {"Point 999 1"}));      // on the edge after it
  folder.Write("c.mif", MapWith(kSquareCoordSys, {"Point 1000 1000"}));  // 1001 after the shift
  for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
    SCOPED_TRACE(jobs);
    for (const char* name : {"a_new.mif", "b_new.mif", "c_new.mif"}) {
      std::filesystem::remove(folder.path() / name);
    }
    const RunResult run = folder.RunCommandLine({jobs, "--to=1,0", "a", "b", "c"});
    EXPECT_EQ(run.exitStatus, kComplete);
    EXPECT_EQ(run.errors, OutsideNote("a.mif", "Bounds (0, 0) (1000, 1000)") +
                              OutsideNote("c.mif", "Bounds (0, 0) (1000, 1000)"));
  }
}

// GDAL reads the map whose Bounds were moved with the same coordinate system and the same
// features as the map whose Bounds were left. (GDAL keeps a MIF's Bounds to itself: neither
// ogrinfo nor its layer's extent shows them, so only the line's reading can be checked.)
TEST(MovedBounds, GdalReadsTheMovedHeaderAsTheCoordinateSystemItWas) {
  if (!OgrinfoAvailable()) GTEST_SKIP() << "GDAL's ogrinfo is missing: run scripts/install-deps";
  MapFolder folder;
  folder.Write("map.mif", kProjectedMap);
  folder.Write("map.mid", "1\r\n2\r\n");
  folder.Write("left/map.mif", kProjectedMap);
  folder.Write("left/map.mid", "1\r\n2\r\n");
  ASSERT_EQ(
      folder.RunCommandLine({"--all-objects", "--to=1000,2000", "--angle=30", "map"}).exitStatus,
      kComplete);
  ASSERT_EQ(folder.RunCommandLine({"--to=1000,2000", "--angle=30", "left/map"}).exitStatus,
            kComplete);
  auto summary = [&](const std::string& map) {
    int status = -1;
    const std::string text =
        e2e::RunCommand({"ogrinfo", "-ro", "-so", "-al", (folder.path() / map).string()}, &status);
    EXPECT_EQ(status, 0) << text;
    return text.substr(text.find("Layer SRS WKT"));
  };
  const std::string moved = summary("map_new.mif");
  EXPECT_NE(moved.find("Transverse Mercator"), std::string::npos) << moved;
  EXPECT_EQ(moved, summary("left/map_new.mif"));
  const GdalReading reading = ReadWithOgrinfo((folder.path() / "map_new.mif").string());
  EXPECT_TRUE(reading.read) << reading.diagnostics;
  EXPECT_EQ(reading.features.size(), 2u);
}

}  // namespace
}  // namespace geoshift::testing
