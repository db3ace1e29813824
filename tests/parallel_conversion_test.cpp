// One map converted in chunks on several processors against the same map converted by the
// data loop alone: for 1, 2 and 8 workers and tiny chunks, the new map, the console, standard
// error and the exit status must be those of the run on one processor, byte for byte.
#include <signal.h>
#include <string.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

// Everything a run leaves that a user sees.
struct Outcome {
  RunResult run;
  std::optional<std::string> newMap;
  std::optional<std::string> stoppedMap;  // what a stopped run left under the working name
};

// The new map and the working name's file as the run left them, both taken away for the
// next run.
void TakeMaps(const MapFolder& folder, Outcome& outcome) {
  outcome.newMap = folder.Read("map_new.mif");
  outcome.stoppedMap = folder.Read("map_new.mif.partial");
  std::filesystem::remove(folder.path() / "map_new.mif");
  std::filesystem::remove(folder.path() / "map_new.mif.partial");
}

// One run of the map in its folder with the settings given, the previous new map removed.
Outcome Convert(const MapFolder& folder, std::string_view answers, std::string_view settings) {
  std::filesystem::remove(folder.path() / "map_new.mif");
  std::filesystem::remove_all(folder.path() / "config");
  folder.Write("config/geoshift/settings", settings);
  std::filesystem::permissions(folder.path() / "config/geoshift",
                               std::filesystem::perms::owner_all);
  Outcome outcome;
  outcome.run = folder.Run(answers);
  TakeMaps(folder, outcome);
  return outcome;
}

std::string ChunkSettings(unsigned workers, size_t chunkBytes) {
  return "ConversionJobs=" + std::to_string(workers) +
         "\nChunkBytes=" + std::to_string(chunkBytes) + "\nChunkedFromBytes=0\n";
}

// The map converted alone and in chunks: the same in everything, for each worker count and
// chunk size. settings are added to both runs' own.
void ExpectSameInChunks(std::string_view map, std::string_view answers,
                        const std::vector<size_t>& chunkSizes = {97, 300, 1000},
                        const std::string& settings = "") {
  MapFolder folder;
  folder.Write("map.mif", map);
  const Outcome alone = Convert(folder, answers, "ConversionJobs=1\n" + settings);
  for (unsigned workers : {1u, 2u, 8u}) {
    for (size_t chunkBytes : chunkSizes) {
      SCOPED_TRACE(std::to_string(workers) + " workers, chunks of " + std::to_string(chunkBytes));
      const Outcome chunked =
          Convert(folder, answers, ChunkSettings(workers, chunkBytes) + settings);
      EXPECT_EQ(chunked.run.exitStatus, alone.run.exitStatus);
      ASSERT_EQ(chunked.newMap.has_value(), alone.newMap.has_value());
      if (alone.newMap) {
        EXPECT_TRUE(SameBytes(*chunked.newMap, *alone.newMap));
      }
      ASSERT_EQ(chunked.stoppedMap.has_value(), alone.stoppedMap.has_value());
      if (alone.stoppedMap) {
        EXPECT_TRUE(SameBytes(*chunked.stoppedMap, *alone.stoppedMap));
      }
      EXPECT_TRUE(SameBytes(chunked.run.console, alone.run.console));
      EXPECT_EQ(chunked.run.errors, alone.run.errors);
    }
  }
}

constexpr std::string_view kHeader =
    "Version 300\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n"
    "CoordSys Earth Projection 1, 0\r\nColumns 1\r\n  ID Integer\r\nData\r\n\r\n";
// The least chunk size a setting may ask for.
constexpr size_t kLeastChunkSetting = 32;
constexpr std::string_view kTurnAndStretch = "map\n139.5\n35.3\n-0.0032\n0.0032\n30\n2\n0.5\n";

// A map of every object kind and copied lines between them, from a seed: keywords in either
// letter case, the line ends of one kind or mixed, now and then a NUL inside a line.
class MapWriter {
 public:
  MapWriter(uint32_t seed, std::string_view lineEnds) : random_(seed), ends_(lineEnds) {}

  std::string Objects(int count) {
    std::string map(kHeader);
    for (int i = 0; i < count; ++i) map += Object();
    return map;
  }
  std::string Object() {
    switch (Below(9)) {
      case 0: {
        const int polygons = 1 + Below(3);
        std::string object = Line(Keyword("Region") + "  " + std::to_string(polygons));
        for (int p = 0; p < polygons; ++p) object += Points(1 + Below(40), true);
        return object + Line("    Pen (1,2,0)") + Line("    Brush (2,16777215,16777215)") +
               Line("    Center " + Point());
      }
      case 1: {
        const int points = 2 + Below(30);
        return Line(Keyword("Pline") + " " + std::to_string(points)) + Points(points, false) +
               Line("    Pen (1,2,0)");
      }
      case 2: {
        const int sections = 1 + Below(3);
        std::string object = Line(Keyword("Pline") + " Multiple " + std::to_string(sections));
        for (int s = 0; s < sections; ++s) object += Points(2 + Below(10), true);
        return object;
      }
      case 3:
        return Line(Keyword("Line") + " " + Point() + " " + Point()) + Line("    Pen (1,2,0)");
      case 4:
        return Line(Keyword("Point") + " " + Point()) + Line("    Symbol (35,0,12)");
      case 5:
        return Line(Keyword("Arc") + " " + Point() + " " + Point()) + Line("  0 90");
      case 6:
        return Line(Keyword("Ellipse") + " " + Point() + " " + Point());
      case 7:
        return Line(Keyword("Text")) + Line("    \"label\"") +
               Line("    " + Point() + " " + Point()) + Line("    Font (\"Arial\",0,12,0)") +
               (Below(2) ? Line("    Angle 15") : "");
      default:
        return Line("Rect " + Point() + " " + Point()) + Line("    Pen (1,2,0)");
    }
  }
  // Any object, or one of the kinds moved only when every kind is moved: Rect and Roundrect
  // (the rounding on its line or below), Multipoint, Collection of parts in any order with
  // their style and Center lines, and a text with its label line.
  std::string AnyKindObject() {
    switch (Below(12)) {
      case 0: {
        const bool below = Below(2) == 0;
        return Line(Keyword("Roundrect") + " " + Point() + " " + Point() +
                    (below ? "" : " 0.0025")) +
               (below ? Line("    0.001") : "") + Line("    Pen (1,2,0)");
      }
      case 1: {
        const int points = 1 + Below(20);
        return Line(Keyword("Multipoint") + " " + std::to_string(points)) + Points(points, false) +
               Line("    Symbol (35,0,12)");
      }
      case 2: {
        const int parts = 1 + Below(3);
        std::string object = Line(Keyword("Collection") + " " + std::to_string(parts));
        for (int p = 0; p < parts; ++p) {
          const int points = 1 + Below(12);
          switch (Below(3)) {
            case 0:
              object += Line("  " + Keyword("Region") + " 1") + Points(points, true) +
                        Line("    Brush (2,16777215,16777215)") + Line("    Center " + Point());
              break;
            case 1:
              object += Line("\t" + Keyword("Pline") + " " + std::to_string(points)) +
                        Points(points, false) + Line("    Pen (1,2,0)");
              break;
            default:
              object += Line("  " + Keyword("Multipoint") + " " + std::to_string(points)) +
                        Points(points, false);
          }
        }
        return object;
      }
      case 3:
        return Line(Keyword("Text") + " \"label\"") + Line("  " + Point() + " " + Point()) +
               Line("  Angle 30") + Line("  Label Line Simple " + Point());
      default:
        return Object();
    }
  }
  // Without a NUL in any line, which would stop the run at the first number it cut into.
  std::string AnyKindObjects(int count) {
    nuls_ = false;
    std::string map(kHeader);
    for (int i = 0; i < count; ++i) map += AnyKindObject();
    nuls_ = true;
    return map;
  }
  std::string Line(std::string text) {
    if (nuls_ && Below(50) == 0) text.insert(text.size() / 2, 1, '\0');
    const std::string_view end =
        ends_ == "mixed" ? std::array<std::string_view, 3>{"\r\n", "\n", "\r"}[Below(3)] : ends_;
    return text + std::string(end);
  }

 private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Keyword(std::string word) {
    if (Below(4) == 0) {
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
  }
  std::string Points(int points, bool withCount) {
    std::string lines = withCount ? Line("  " + std::to_string(points)) : std::string();
    for (int i = 0; i < points; ++i) lines += Line(Point());
    return lines;
  }
  std::string Point() {
    std::uniform_real_distribution<double> x(139.0, 140.0), y(35.0, 36.0);
    char text[64];
    snprintf(text, sizeof text, "%.6f %.6f", x(random_), y(random_));
    return text;
  }

  std::mt19937 random_;
  std::string ends_;
  bool nuls_ = true;
};

TEST(ChunkedConversion, SeededMapsAreConvertedAsByOneProcessor) {
  const std::string_view lineEnds[] = {"\r\n", "\n", "\r", "mixed"};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MapWriter writer(seed, lineEnds[seed % 4]);
    ExpectSameInChunks(writer.Objects(60), kTurnAndStretch);
  }
}

TEST(ChunkedConversion, TheSampleMapAndTheFuzzSeedsAreConvertedAsByOneProcessor) {
  const std::string town = ReadSourceFile("examples/town.mif");
  ExpectSameInChunks(town, kTurnAndStretch, {40, 150});
  const std::string_view answerSets[] = {
      "map\n0\n0\n0\n0\n0\n1\n1\n",
      "map\n139.5\n35.3\n-0.0032\n0.0032\n30\n2\n0.5\n",
      "map\n0\n0\n0\n0\n-90\n1E308\n1E308\n",
      "map\n1\n1\n1\n1\n180.25\n0\n-1\n",
  };
  for (const auto& seed : std::filesystem::directory_iterator(
           std::filesystem::path(GEOSHIFT_SOURCE_DIR) / "fuzz/seeds/conversion")) {
    SCOPED_TRACE(seed.path().filename().string());
    const std::string input =
        ReadSourceFile("fuzz/seeds/conversion/" + seed.path().filename().string());
    ASSERT_FALSE(input.empty());
    const auto choice = static_cast<unsigned char>(input[0]);
    ExpectSameInChunks(input.substr(1), answerSets[choice % 4], {40, 150});
  }
}

// With every kind moved, on maps full of the kinds moved besides, in the dialogue and from
// the command line: chunks give the bytes of one process.
TEST(ChunkedConversion, EveryKindMovedInChunksAsByOneProcessor) {
  const std::string_view lineEnds[] = {"\r\n", "\n", "mixed"};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MapWriter writer(seed, lineEnds[seed % 3]);
    const std::string map = writer.AnyKindObjects(80);
    for (const char* kind : {"ollection", "ultipoint", "oundrect", "Label Line"}) {
      ASSERT_NE(map.find(kind), std::string::npos) << kind;
    }
    ExpectSameInChunks(map, kTurnAndStretch, {40, 300, 1000}, "MoveAllObjects=1\n");
  }
  MapWriter writer(11, "\r\n");
  MapFolder folder;
  folder.Write("map.mif", writer.AnyKindObjects(150));
  folder.Write("config/geoshift/settings", "ChunkBytes=200\nChunkedFromBytes=0\n");
  auto run = [&](const std::string& jobs) {
    std::filesystem::remove(folder.path() / "map_new.mif");
    Outcome outcome;
    outcome.run = folder.RunCommandLine(
        {"--all-objects", "--from=139.5,35.3", "--angle=30", "--scale=2,0.5", "-j", jobs, "map"});
    outcome.newMap = folder.Read("map_new.mif");
    return outcome;
  };
  const Outcome alone = run("1");
  ASSERT_EQ(alone.run.exitStatus, kComplete) << alone.run.errors;
  EXPECT_EQ(alone.run.errors, "");  // nothing left unmoved
  ASSERT_TRUE(alone.newMap);
  for (const std::string jobs : {"2", "6"}) {
    SCOPED_TRACE("-j " + jobs);
    const Outcome chunked = run(jobs);
    EXPECT_EQ(chunked.run.exitStatus, alone.run.exitStatus);
    EXPECT_EQ(chunked.run.errors, alone.run.errors);
    ASSERT_TRUE(chunked.newMap);
    EXPECT_TRUE(SameBytes(*chunked.newMap, *alone.newMap));
  }
}

// A chunk size set far too small (none, a byte) is raised to the least one: the map is
// still converted in many chunks, as by one processor.
TEST(ChunkedConversion, ChunksSetTooSmallAreConvertedAsByOneProcessor) {
  MapWriter writer(7, "\r\n");
  ExpectSameInChunks(writer.Objects(60), kTurnAndStretch, {0, 1});
}

// A map of regions in chunks of 4 MiB on two workers: the slots the chunk processes write
// their output into take 24 chunks' bytes of address space, and handing a chunk over takes a
// buffer as large as its output. Under a limit on the address space with room for the slots
// but not for that buffer, the chunks are given up and the run converts the map itself.
TEST(ChunkedConversion, ChunksWithoutTheirMemoryAreConvertedAsByOneProcessor) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run in a small address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer cannot run in a small address space";
#endif
#endif
  constexpr uint64_t kChunk = 4 << 20;
  std::string region = "Region  1\r\n  200\r\n";
  for (int p = 0; p < 200; ++p) region += "139." + std::to_string(1000 + p) + " 35.5\r\n";
  region += "    Pen (1,2,0)\r\n";
  std::string map(kHeader);
  while (map.size() < 5 * kChunk / 2) map += region;
  MapFolder folder;
  folder.Write("map.mif", map);
  folder.Write("config/geoshift/settings",
               "ChunkBytes=" + std::to_string(kChunk) + "\nChunkedFromBytes=0\n");
  std::filesystem::permissions(folder.path() / "config/geoshift",
                               std::filesystem::perms::owner_all);
  auto run = [&](std::string_view jobs, uint64_t addressSpaceKib) {
    std::filesystem::remove(folder.path() / "map_new.mif");
    RunOptions options;
    options.arguments = {"--to=-0.0032,0.0032", "--jobs=" + std::string(jobs), "map"};
    options.addressSpaceKib = addressSpaceKib;
    Outcome outcome;
    outcome.run = folder.Run("", options);
    TakeMaps(folder, outcome);
    return outcome;
  };
  const Outcome alone = run("1", 0);
  ASSERT_EQ(alone.run.exitStatus, kComplete) << alone.run.errors;
  ASSERT_TRUE(alone.newMap);
  // The least address space, to a mebibyte, in which one process converts the map.
  uint64_t leastKib = 0;
  for (uint64_t kib = 2048; kib <= (uint64_t{256} << 10) && leastKib == 0; kib += 1024) {
    const Outcome limited = run("1", kib);
    if (limited.run.exitStatus == kComplete && limited.newMap == alone.newMap) leastKib = kib;
  }
  ASSERT_NE(leastKib, 0u) << "the map does not convert in 256 MiB";
  // Room for that, the slots (three for each worker, four chunks' bytes each) and half the
  // buffer a chunk's output takes.
  const uint64_t slotsKib = 2 * 3 * 4 * kChunk / 1024;
  const uint64_t chunkOutputKib = alone.newMap->size() / 1024 * kChunk / map.size();
  const Outcome chunked = run("2", leastKib + slotsKib + chunkOutputKib / 2);
  EXPECT_EQ(chunked.run.exitStatus, kComplete);
  EXPECT_EQ(chunked.run.errors, alone.run.errors);
  ASSERT_TRUE(chunked.newMap);
  EXPECT_TRUE(SameBytes(*chunked.newMap, *alone.newMap));
}

// One region whose points span every chunk: no chunk but the first starts where an object
// begins, and the object is longer than any chunk may run on.
TEST(ChunkedConversion, ARegionOverEveryChunkIsConvertedAsByOneProcessor) {
  MapWriter writer(3, "\r\n");
  std::string map(kHeader);
  map += "Region  1\r\n  3000\r\n";
  for (int i = 0; i < 3000; ++i) map += "139." + std::to_string(100000 + i) + " 35.25\r\n";
  map += "    Pen (1,2,0)\r\n" + writer.Objects(5).substr(kHeader.size());
  ExpectSameInChunks(map, kTurnAndStretch, {300, 4096});
}

// The note on coordinates written outside the header's Bounds is the one of the run on one
// processor wherever the coordinate lies (in the first object, in one among the others, in
// the last, which chunk processes convert), and nowhere when none does; under the option
// the Bounds are moved as by one processor and nothing is said.
TEST(ChunkedConversion, TheHeadersBoundsAndTheirNoteAreThoseOfOneProcessor) {
  constexpr std::string_view kIdentity = "map\n0\n0\n0\n0\n0\n1\n1\n";
  constexpr std::string_view kCoordSys = "CoordSys Earth Projection 1, 0";
  constexpr std::string_view kOutsidePoint = "Point 140.5 35.5\r\n    Symbol (35,0,12)\r\n";
  MapWriter writer(9, "\r\n");
  std::string objects;
  for (int i = 0; i < 60; ++i) {
    std::string object = writer.Object();
    // A text without its angle line does not end a map (it reads past the end).
    if (object.starts_with("Text") || object.starts_with("text"))
      object = writer.Line("Point 139.5 35.5");
    objects += object;
  }
  const size_t middle = objects.find("Point ", objects.size() / 2);
  ASSERT_NE(middle, std::string::npos);
  std::string header(kHeader);
  header.replace(header.find(kCoordSys), kCoordSys.size(),
                 "CoordSys Earth Projection 1, 0 Bounds (139, 35) (140, 36)");
  struct Case {
    const char* where;
    std::string map;
    bool noted;
  };
  const Case cases[] = {
      {"first", header + std::string(kOutsidePoint) + objects, true},
      {"among the others",
       header + objects.substr(0, middle) + std::string(kOutsidePoint) + objects.substr(middle),
       true},
      {"last", header + objects + std::string(kOutsidePoint), true},
      {"nowhere", header + objects, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ExpectSameInChunks(c.map, kIdentity, {97, 1000});
    ExpectSameInChunks(c.map, kTurnAndStretch, {97, 1000}, "MoveAllObjects=1\n");
    // What the runs agree on: the note where a coordinate lies outside, and none with the
    // Bounds moved, which then are no longer the header's.
    MapFolder folder;
    folder.Write("map.mif", c.map);
    const Outcome left = Convert(folder, kIdentity, ChunkSettings(8, 97));
    EXPECT_EQ(left.run.exitStatus, kComplete);
    EXPECT_EQ(
        left.run.errors.find("Bounds (139, 35) (140, 36) (--all-objects") != std::string::npos,
        c.noted)
        << left.run.errors;
    const Outcome moved =
        Convert(folder, kTurnAndStretch, ChunkSettings(8, 97) + "MoveAllObjects=1\n");
    EXPECT_EQ(moved.run.exitStatus, kComplete);
    EXPECT_EQ(moved.run.errors.find("Bounds ("), std::string::npos) << moved.run.errors;
    ASSERT_TRUE(moved.newMap);
    EXPECT_EQ(moved.newMap->find("Bounds (139, 35) (140, 36)"), std::string::npos);
  }
}

// A text without an angle line reads the line after it and gives it back: where the line
// after that begins a chunk, the chunk before runs on until the given-back line is
// converted too. Long regions among them, which no chunk process takes to their end, leave
// stretches to the data loop itself.
TEST(ChunkedConversion, ALineGivenBackBeforeAChunkKeepsItsPlace) {
  std::string map(kHeader);
  for (int i = 0; i < 150; ++i) {
    if (i % 10 == 0) {
      map += "Region  1\r\n  300\r\n";
      for (int p = 0; p < 300; ++p) map += "139." + std::to_string(100000 + p) + " 35.25\r\n";
    }
    map += "Text\r\n    \"label " + std::to_string(i) + "\"\r\n    139.1 35.1 139.2 35.2\r\n" +
           "    Font (\"Arial\",0,12,0)\r\nRect 139.1 35.1 139.2 35.2\r\nPoint 139." +
           std::to_string(1000 + i) + " 35.5\r\n    Symbol (35,0,12)\r\n";
  }
  ExpectSameInChunks(map, kTurnAndStretch, {97, 300, 1000});
}

// A map that ends with a text cut off after its box, font or option lines: the chunk that
// holds the text ends it as the run on one processor does, at the map's end, while a chunk
// whose reading limit (a chunk past its end) falls among the text's lines, which the reader
// then takes for the map's end, is given back to the main process. Chunk sizes from the
// least up by single bytes put the chunks' ends and limits at every line of the text.
TEST(ChunkedConversion, ATextCutOffByTheMapsEndIsConvertedAsByOneProcessor) {
  MapWriter writer(13, "\r\n");
  const std::string objects = writer.Objects(25);
  const std::string cutTexts[] = {
      "Text\r\n    \"" + std::string(100, 'x') + "\"\r\n    139.1 35.1 139.2 35.2\r\n",
      "Text\r\n    \"label\"\r\n    139.1 35.1 139.2 35.2\r\n    FONT(\"Arial\",0,0,0)\r\n"
      "    Justify left\r\n",
  };
  std::vector<size_t> chunkSizes;
  for (size_t bytes = kLeastChunkSetting; bytes <= 100; ++bytes) chunkSizes.push_back(bytes);
  for (const std::string& text : cutTexts) {
    SCOPED_TRACE(text.substr(0, 12));
    ExpectSameInChunks(objects + text, kTurnAndStretch, chunkSizes);
    // The run does convert the map, so the comparison above covers a complete run.
    MapFolder folder;
    folder.Write("map.mif", objects + text);
    EXPECT_EQ(Convert(folder, kTurnAndStretch, ChunkSettings(2, 40)).run.exitStatus, kComplete);
  }
}

// A coordinate that overflows when it is stretched is error 6 at its point line: in the
// middle of a chunk, in the object that begins a chunk, and in the last chunk.
TEST(ChunkedConversion, AMapThatFailsIsReportedAsByOneProcessor) {
  constexpr size_t kChunk = 300;
  constexpr std::string_view kOverflow = "1.7E308 35.5\r\n";
  constexpr std::string_view kScaled = "map\n0\n0\n0\n0\n0\n2\n2\n";
  MapWriter writer(11, "\r\n");
  const std::string map = writer.Objects(80);
  const size_t dataStart = kHeader.size();
  // The first region at or after an offset, and the offset of its first point line.
  auto firstPointOfRegionFrom = [&](size_t from) {
    size_t region = map.find("Region  ", from);
    if (region == std::string::npos) region = map.find("region  ", from);
    const size_t countLine = map.find("\r\n", region) + 2;
    return map.find("\r\n", countLine) + 2;
  };
  struct Case {
    const char* where;
    size_t from;
  };
  const Case cases[] = {
      {"in the middle of a chunk", dataStart + 5 * kChunk + kChunk / 2},
      {"at a chunk's start", dataStart + 7 * kChunk},
      {"in the last chunk",
       map.rfind("Region  ") != std::string::npos ? map.rfind("Region  ") : map.rfind("region  ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const size_t point = firstPointOfRegionFrom(c.from);
    ASSERT_LT(point, map.size());
    std::string failing = map;
    failing.replace(point, failing.find("\r\n", point) + 2 - point, kOverflow);
    ExpectSameInChunks(failing, kScaled, {kChunk});
    // The run does fail, with the report, so the comparison above covers a failure.
    MapFolder folder;
    folder.Write("map.mif", failing);
    EXPECT_EQ(Convert(folder, kScaled, ChunkSettings(8, kChunk)).run.exitStatus, kReported);
  }
}

// The command line's --jobs gives a single map all its workers: with --verbose its counts of
// each kind, and any failing map's line on standard error, are those of one process.
TEST(ChunkedConversion, TheCommandLineCountsAndReportsAsWithOneJob) {
  MapWriter writer(5, "\r\n");
  const std::string map = writer.Objects(120);
  std::string failing = map;
  const size_t point =
      failing.find("\r\n", failing.find("\r\n", failing.rfind("Region  ")) + 2) + 2;
  failing.replace(point, failing.find("\r\n", point) + 2 - point, "1.7E308 35.5\r\n");
  for (const std::string* input : {&map, static_cast<const std::string*>(&failing)}) {
    SCOPED_TRACE(input == &map ? "converted" : "failing");
    MapFolder folder;
    folder.Write("map.mif", *input);
    auto run = [&](std::string_view jobs) {
      std::filesystem::remove(folder.path() / "map_new.mif");
      std::filesystem::remove_all(folder.path() / "config");
      folder.Write("config/geoshift/settings", "ChunkBytes=200\nChunkedFromBytes=0\n");
      std::filesystem::permissions(folder.path() / "config/geoshift",
                                   std::filesystem::perms::owner_all);
      Outcome outcome;
      outcome.run =
          folder.RunCommandLine({"--scale=2", "--angle=30",
                                 std::string("--jobs=") + std::string(jobs), "--verbose", "map"});
      TakeMaps(folder, outcome);
      return outcome;
    };
    const Outcome alone = run("1");
    const Outcome chunked = run("8");
    EXPECT_EQ(chunked.run.exitStatus, alone.run.exitStatus);
    EXPECT_EQ(chunked.run.console, alone.run.console);
    EXPECT_EQ(chunked.run.errors, alone.run.errors);
    ASSERT_EQ(chunked.newMap.has_value(), alone.newMap.has_value());
    if (alone.newMap) {
      EXPECT_TRUE(SameBytes(*chunked.newMap, *alone.newMap));
    }
    ASSERT_EQ(chunked.stoppedMap.has_value(), alone.stoppedMap.has_value());
    if (alone.stoppedMap) {
      EXPECT_TRUE(SameBytes(*chunked.stoppedMap, *alone.stoppedMap));
    }
    if (input == &map) {
      EXPECT_NE(alone.run.console.find("Region "), std::string::npos) << alone.run.console;
    } else {
      EXPECT_EQ(alone.run.exitStatus, kReported);
      EXPECT_NE(alone.run.errors.find("map.mif:"), std::string::npos) << alone.run.errors;
    }
  }
}

// Long point lists, written plainly: a point line for each of `points` steps of a walk that
// begins at `first`, each list after its count line where it has one.
std::string PointLines(int points, int first, std::string_view end = "\r\n") {
  std::string lines;
  char text[64];
  for (int i = 0; i < points; ++i) {
    snprintf(text, sizeof text, "139.%06d 35.%06d", (first + i * 7) % 1000000,
             (first + i * 13) % 1000000);
    lines += text;
    lines += end;
  }
  return lines;
}
std::string LongRegion(const std::vector<int>& polygons, int first, std::string_view end = "\r\n") {
  std::string region = "Region  " + std::to_string(polygons.size()) + std::string(end);
  for (size_t p = 0; p < polygons.size(); ++p) {
    region += "  " + std::to_string(polygons[p]) + std::string(end);
    region += PointLines(polygons[p], first + static_cast<int>(p) * 1000, end);
  }
  return region + "    Pen (1,2,0)" + std::string(end) + "    Brush (2,16777215,16777215)" +
         std::string(end) + "    Center 139.5 35.5" + std::string(end);
}
std::string LongPline(int points, int first) {
  return "Pline " + std::to_string(points) + "\r\n" + PointLines(points, first) +
         "    Pen (2,2,255)\r\n";
}
std::string LongPlineMultiple(const std::vector<int>& sections, int first) {
  std::string pline = "Pline Multiple " + std::to_string(sections.size()) + "\r\n";
  for (size_t s = 0; s < sections.size(); ++s) {
    pline += "  " + std::to_string(sections[s]) + "\r\n" +
             PointLines(sections[s], first + static_cast<int>(s) * 500);
  }
  return pline + "    Pen (1,2,0)\r\n";
}

// A map of long lists (regions of one to three polygons of hundreds of points, plines,
// multiple plines, a pline with its count below) among small objects: chunks begin and end
// inside the lists, take their runs of point lines and the objects between them.
std::string MapOfLongLists(uint32_t seed) {
  MapWriter writer(seed, "\r\n");
  std::string map(kHeader);
  for (int i = 0; i < 6; ++i) {
    const int first = static_cast<int>(seed) * 10000 + i * 3000;
    map += LongRegion({300 + 50 * i}, first);
    map += writer.Object();
    map += LongRegion({120, 400, 60 + 30 * i}, first + 1);
    map += LongPline(250 + 20 * i, first + 2);
    map += writer.Object() + writer.Object();
    map += LongPlineMultiple({200, 3, 350}, first + 3);
    map += "Pline\r\n  " + std::to_string(180 + i) + "\r\n" + PointLines(180 + i, first + 4);
  }
  return map;
}

TEST(ChunkedConversion, MapsOfLongListsAreConvertedAsByOneProcessor) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSameInChunks(MapOfLongLists(seed), kTurnAndStretch, {kLeastChunkSetting, 97, 1000, 4096});
  }
  // The same with a pure shift, whose point lines take their own steps.
  ExpectSameInChunks(MapOfLongLists(4), "map\n139.5\n35.3\n139.6\n35.4\n0\n1\n1\n", {97, 4096});
}

// A map of long copied lines, past the stretch after which chunks are judged (4 MiB): the
// run gives the chunks up there and converts the rest alone, with a region and objects of
// every kind still to come, as one processor converts it all.
TEST(ChunkedConversion, AMapOfLongLinesGivenUpInChunksIsConvertedAsByOneProcessor) {
  MapWriter writer(29, "\r\n");
  std::string map(kHeader);
  const std::string longLine = "    Pen (1,2,0)" + std::string(1000, ' ') + "\r\n";
  while (map.size() < (6u << 20)) {
    map += "Region  1\r\n  3\r\n" + PointLines(3, static_cast<int>(map.size() % 997));
    for (int i = 0; i < 4; ++i) map += longLine;
  }
  map += writer.Objects(20).substr(kHeader.size());
  ExpectSameInChunks(map, kTurnAndStretch, {64 << 10});
}

// A map that is one region: of one long list, of three, with line feeds alone; and one
// polyline. Every chunk but the first begins inside a list.
TEST(ChunkedConversion, OneObjectMapsAreConvertedAsByOneProcessor) {
  const std::string maps[] = {
      std::string(kHeader) + LongRegion({6000}, 17),
      std::string(kHeader) + LongRegion({2500, 1, 3000}, 23),
      std::string(kHeader) + LongRegion({4000}, 29, "\n"),
      std::string(kHeader) + LongPline(5000, 31),
  };
  for (const std::string& map : maps) {
    SCOPED_TRACE(map.substr(kHeader.size(), 16));
    ExpectSameInChunks(map, kTurnAndStretch, {40, 300, 4096, 30000});
  }
}

// The command line's --json line of a map in chunks is the one of one process (but for the
// seconds it took): the extent as read, too, whose extremes lie deep inside long lists that
// chunks convert as runs of point lines, in objects they convert whole, and in lines the
// run converts itself.
TEST(ChunkedConversion, TheJsonLineIsTheOneOfOneJob) {
  MapWriter writer(37, "\r\n");
  std::string region = LongRegion({3000, 40}, 53);
  const size_t deep = region.find("\r\n", region.size() / 3) + 2;
  region.replace(deep, region.find("\r\n", deep) - deep, "150.5 20.25");
  std::string pline = LongPline(2500, 59);
  const size_t deeper = pline.find("\r\n", pline.size() / 2) + 2;
  pline.replace(deeper, pline.find("\r\n", deeper) - deeper, "120.5 50.75");
  const std::string map = writer.Objects(30) + region + writer.Object() + pline +
                          writer.Objects(30).substr(kHeader.size());
  MapFolder folder;
  folder.Write("map.mif", map);
  auto run = [&](std::string_view jobs, std::string_view chunkBytes) {
    std::filesystem::remove(folder.path() / "map_new.mif");
    std::filesystem::remove_all(folder.path() / "config");
    folder.Write("config/geoshift/settings",
                 "ChunkBytes=" + std::string(chunkBytes) + "\nChunkedFromBytes=0\n");
    std::filesystem::permissions(folder.path() / "config/geoshift",
                                 std::filesystem::perms::owner_all);
    Outcome outcome;
    outcome.run = folder.RunCommandLine(
        {"--angle=30", std::string("--jobs=") + std::string(jobs), "--json", "map"});
    TakeMaps(folder, outcome);
    // The seconds the run took are its own.
    std::string& line = outcome.run.console;
    const size_t seconds = line.find("\"seconds\":");
    if (seconds != std::string::npos) {
      const size_t from = seconds + 10;
      line.replace(from, line.find_first_of(",}", from) - from, "0");
    }
    return outcome;
  };
  const Outcome alone = run("1", "200");
  ASSERT_NE(alone.run.console.find("\"extent_before\":[120.5,20.25,150.5,50.75]"),
            std::string::npos)
      << alone.run.console;
  for (const char* jobs : {"2", "8"}) {
    for (const char* chunkBytes : {"200", "4096"}) {
      SCOPED_TRACE(std::string(jobs) + " jobs, chunks of " + chunkBytes);
      const Outcome chunked = run(jobs, chunkBytes);
      EXPECT_EQ(chunked.run.exitStatus, alone.run.exitStatus);
      EXPECT_EQ(chunked.run.console, alone.run.console);
      EXPECT_EQ(chunked.run.errors, alone.run.errors);
      ASSERT_TRUE(chunked.newMap.has_value());
      EXPECT_TRUE(SameBytes(*chunked.newMap, *alone.newMap));
    }
  }
}

// The map converted alone and in chunks whose second, third or fifth begins at offset.
void ExpectSameInChunksStartingAt(const std::string& map, size_t offset,
                                  const std::string& settings = "") {
  std::vector<size_t> chunkSizes;
  for (size_t k : {1, 2, 4}) {
    const size_t bytes = (offset - kHeader.size()) / k;
    if (bytes >= kLeastChunkSetting) chunkSizes.push_back(bytes);
  }
  ASSERT_FALSE(chunkSizes.empty());
  ExpectSameInChunks(map, kTurnAndStretch, chunkSizes, settings);
}

// Chunks whose start falls exactly on a list's count line, its first point line or its last
// (of a region's first and second polygon, of a polyline's list, of a multiple polyline's
// second section), and on the line after the list: the second, third or fifth chunk begins
// there.
TEST(ChunkedConversion, ChunksStartingOnEachLineOfAListAreConvertedAsByOneProcessor) {
  MapWriter writer(19, "\r\n");
  const std::string region = LongRegion({400, 500}, 41);
  const std::string pline = LongPline(450, 43);
  const std::string multiple = LongPlineMultiple({20, 600}, 47);
  const std::string map = std::string(kHeader) + writer.Object() + region + writer.Object() +
                          pline + multiple + writer.Object();
  const size_t regionAt = map.find(region);
  const size_t plineAt = map.find(pline);
  const size_t multipleAt = map.find(multiple);
  // The offset of the line after the one at offset.
  auto nextLine = [&](size_t offset) { return map.find("\r\n", offset) + 2; };
  auto lineBefore = [&](size_t offset) { return map.rfind("\r\n", offset - 3) + 2; };
  struct Case {
    const char* line;
    size_t offset;
  };
  const size_t firstCount = nextLine(regionAt);
  const size_t secondCount = map.find("  500\r\n", firstCount);
  const size_t multipleSecondCount = map.find("  600\r\n", multipleAt);
  const size_t plinePen = map.find("    Pen", plineAt);
  const Case cases[] = {
      {"a region's first count line", firstCount},
      {"a region's first point", nextLine(firstCount)},
      {"a region's last point of its first polygon", lineBefore(secondCount)},
      {"a region's second count line", secondCount},
      {"a region's second polygon's first point", nextLine(secondCount)},
      {"a region's last point", lineBefore(map.find("    Pen", secondCount))},
      {"the line after a region's list", map.find("    Pen", secondCount)},
      {"a polyline's first point", nextLine(plineAt)},
      {"a polyline's last point", lineBefore(plinePen)},
      {"the line after a polyline's list", plinePen},
      {"a section's count line", multipleSecondCount},
      {"a section's first point", nextLine(multipleSecondCount)},
      {"a section's last point", lineBefore(map.find("    Pen", multipleSecondCount))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectSameInChunksStartingAt(map, c.offset);
  }
}

// Lists whose count is wrong: too small (the lines after the list are copied unmoved by the
// data loop), too large (the list reads the style line, the next object's keyword line or
// the map's end as a point line and the run stops there), and 0.
TEST(ChunkedConversion, ListsWhoseCountIsWrongAreConvertedAsByOneProcessor) {
  MapWriter writer(23, "\r\n");
  const std::string before =
      std::string(kHeader) + writer.Objects(8).substr(kHeader.size()) + LongRegion({700}, 51);
  const std::string after = LongPline(600, 53) + writer.Objects(8).substr(kHeader.size());
  struct Case {
    const char* what;
    std::string list;
  };
  const Case cases[] = {
      {"a region's count too small", "Region  1\r\n  500\r\n" + PointLines(800, 55)},
      {"a region's count too large, into its style line",
       "Region  1\r\n  900\r\n" + PointLines(800, 57) + "    Pen (1,2,0)\r\n"},
      {"a polyline's count too large, into the next object", "Pline 810\r\n" + PointLines(800, 59)},
      {"a section's count too small",
       "Pline Multiple 2\r\n  300\r\n" + PointLines(500, 61) + "  400\r\n" + PointLines(400, 63)},
      {"a polygon's count of 0", "Region  2\r\n  0\r\n  600\r\n" + PointLines(600, 65)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameInChunks(before + c.list + after, kTurnAndStretch, {97, 1000, 4096});
  }
  // A count too large at the map's end reads past it.
  ExpectSameInChunks(before + "Region  1\r\n  900\r\n" + PointLines(800, 67), kTurnAndStretch,
                     {97, 1000, 4096});
}

// Long lists under a header's Bounds: one point outside them in the middle of a long list
// gives the note on standard error, one copied unmoved after a list whose count is too small
// gives none; in chunks as in one process, whatever runs of point lines carry it.
TEST(ChunkedConversion, TheBoundsNoteOfLongListsIsAsByOneProcessor) {
  constexpr std::string_view kUnmoved = "map\n0\n0\n0\n0\n0\n1\n1\n";
  std::string header(kHeader);
  header.replace(header.find("CoordSys Earth Projection 1, 0"),
                 std::string_view("CoordSys Earth Projection 1, 0").size(),
                 "CoordSys Earth Projection 1, 0 Bounds (139, 35) (140, 36)");
  const std::string inside = PointLines(900, 81);
  const std::string outside = "141.5 35.5\r\n";
  const std::string maps[] = {
      header + LongRegion({1500}, 83) + "Region  1\r\n  1801\r\n" + inside + outside + inside +
          LongPline(700, 85),
      header + LongRegion({1500}, 87) + "Region  1\r\n  900\r\n" + inside + outside + inside +
          LongPline(700, 89),
  };
  for (const std::string& map : maps) {
    ExpectSameInChunks(map, kUnmoved, {97, 1000, 4096});
  }
  MapFolder folder;
  folder.Write("map.mif", maps[0]);
  EXPECT_NE(Convert(folder, kUnmoved, "ConversionJobs=1\n").run.errors, "");
}

// Errors inside the map's long lists, early, in the middle and near the end of a chunk and
// of the map: a field that is no number, a line of one field, of three, an empty line, a
// coordinate that overflows when it is stretched. settings are added to the runs' own.
void ExpectErrorsInsideListsReportedAsByOneProcessor(const std::string& map,
                                                     const std::string& settings = "") {
  constexpr std::string_view kScaled = "map\n0\n0\n0\n0\n0\n2\n2\n";
  const std::string_view badLines[] = {"139.5 abc", "139.5", "139.5 35.5 1", "", "1.7E308 35.5"};
  // Point lines at several places: the thousandth, in the middle of the map, near its end.
  const size_t dataStart = kHeader.size();
  const size_t places[] = {dataStart + 20000, map.size() / 2, map.size() - 3000};
  for (const std::string_view bad : badLines) {
    for (const size_t place : places) {
      SCOPED_TRACE(std::string(bad) + " at " + std::to_string(place));
      size_t line = map.find("\r\n", place) + 2;
      // A point line: a line that begins with a digit after a line that does.
      while (!std::isdigit(static_cast<unsigned char>(map[line])) ||
             !std::isdigit(static_cast<unsigned char>(map[map.find("\r\n", line) + 2]))) {
        line = map.find("\r\n", line) + 2;
      }
      std::string failing = map;
      failing.replace(line, failing.find("\r\n", line) - line, bad);
      ExpectSameInChunks(failing, kScaled, {300, 4096}, settings);
      MapFolder folder;
      folder.Write("map.mif", failing);
      EXPECT_EQ(Convert(folder, kScaled, ChunkSettings(8, 300) + settings).run.exitStatus,
                kReported);
    }
  }
}

TEST(ChunkedConversion, ErrorsInsideALongListAreReportedAsByOneProcessor) {
  ExpectErrorsInsideListsReportedAsByOneProcessor(MapOfLongLists(7));
}

// Every kind moved: a Multipoint's points too, whose list chunks then cut.
const std::string kMoveAll = "MoveAllObjects=1\n";

// A multipoint of `points` point lines from `first`, with its symbol line or without.
std::string LongMultipoint(int points, int first, bool symbol = true,
                           std::string_view keyword = "Multipoint") {
  return std::string(keyword) + " " + std::to_string(points) + "\r\n" + PointLines(points, first) +
         (symbol ? "    Symbol (35,0,12)\r\n" : "");
}

// A collection of a long multipoint part and a region part.
std::string CollectionOfLongParts(int points, int first) {
  return "Collection 2\r\n  " + LongMultipoint(points, first, false) + "  Region 1\r\n  " +
         std::to_string(points / 2) + "\r\n" + PointLines(points / 2, first + 1) +
         "    Brush (2,16777215,16777215)\r\n";
}

// A map of long multipoints (hundreds of points each; back to back, with their symbol line
// and without, in lower case, a collection's part) among small objects of every kind and a
// region: chunks begin and end inside the multipoints' lists where their points are moved.
std::string MapOfLongMultipoints(uint32_t seed) {
  MapWriter writer(seed, "\r\n");
  std::string map(kHeader);
  for (int i = 0; i < 5; ++i) {
    const int first = static_cast<int>(seed) * 10000 + i * 3000;
    map += LongMultipoint(400 + 40 * i, first);
    map += writer.AnyKindObjects(2).substr(kHeader.size());
    map += LongMultipoint(300 + 10 * i, first + 1, false);
    map += LongMultipoint(250, first + 2, true, "multipoint");
    map += CollectionOfLongParts(350 + 20 * i, first + 3);
    map += LongRegion({200}, first + 4);
  }
  return map;
}

// With every kind moved, and the same maps without (their multipoints copied unmoved, never
// cut inside).
TEST(ChunkedConversion, MapsOfLongMultipointsAreConvertedAsByOneProcessor) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSameInChunks(MapOfLongMultipoints(seed), kTurnAndStretch,
                       {kLeastChunkSetting, 97, 1000, 4096}, kMoveAll);
    ExpectSameInChunks(MapOfLongMultipoints(seed), kTurnAndStretch, {97, 4096});
  }
  // The same with a pure shift, whose point lines take their own steps.
  ExpectSameInChunks(MapOfLongMultipoints(4), "map\n139.5\n35.3\n139.6\n35.4\n0\n1\n1\n",
                     {97, 4096}, kMoveAll);
}

// A map that is one multipoint, or multipoints alone back to back: every chunk but the
// first begins inside a list; with every kind moved and without.
TEST(ChunkedConversion, MapsOfMultipointsAloneAreConvertedAsByOneProcessor) {
  std::string backToBack(kHeader);
  for (int i = 0; i < 12; ++i) backToBack += LongMultipoint(500 + i, 100 + i, false);
  const std::string maps[] = {std::string(kHeader) + LongMultipoint(6000, 17), backToBack};
  for (const std::string& map : maps) {
    for (const std::string& settings : {kMoveAll, std::string()}) {
      SCOPED_TRACE(settings + map.substr(kHeader.size(), 16));
      ExpectSameInChunks(map, kTurnAndStretch, {40, 300, 4096, 30000}, settings);
    }
  }
}

// Chunks whose start falls exactly on a multipoint's keyword line (which holds its count),
// its first point line or its last, the line after its list, and the same of a collection's
// multipoint part; with every kind moved, and the first without.
TEST(ChunkedConversion, ChunksStartingOnEachLineOfAMultipointAreConvertedAsByOneProcessor) {
  MapWriter writer(31, "\r\n");
  const std::string multipoint = LongMultipoint(450, 41);
  const std::string collection = CollectionOfLongParts(600, 43);
  const std::string map = std::string(kHeader) + writer.Object() + multipoint + writer.Object() +
                          collection + writer.Object();
  const size_t multipointAt = map.find(multipoint);
  const size_t partAt = map.find("  Multipoint", map.find(collection));
  auto nextLine = [&](size_t offset) { return map.find("\r\n", offset) + 2; };
  auto lineBefore = [&](size_t offset) { return map.rfind("\r\n", offset - 3) + 2; };
  const size_t symbol = map.find("    Symbol", multipointAt);
  const size_t partEnd = map.find("  Region 1", partAt);
  struct Case {
    const char* line;
    size_t offset;
  };
  const Case cases[] = {
      {"a multipoint's keyword line", multipointAt},
      {"a multipoint's first point", nextLine(multipointAt)},
      {"a multipoint's last point", lineBefore(symbol)},
      {"the line after a multipoint's list", symbol},
      {"a part's keyword line", partAt},
      {"a part's first point", nextLine(partAt)},
      {"a part's last point", lineBefore(partEnd)},
      {"the part after a multipoint part", partEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectSameInChunksStartingAt(map, c.offset, kMoveAll);
  }
  ExpectSameInChunksStartingAt(map, nextLine(multipointAt));
}

// Multipoints whose count is wrong: too small (the lines after the list are copied by the
// data loop), too large (the list reads the symbol line, the next object's keyword line or
// the map's end as a point line and the run stops there), and 0; with every kind moved, and
// without, where the count changes nothing.
TEST(ChunkedConversion, MultipointsWhoseCountIsWrongAreConvertedAsByOneProcessor) {
  MapWriter writer(41, "\r\n");
  const std::string before = writer.AnyKindObjects(8) + LongMultipoint(700, 51);
  const std::string after =
      LongMultipoint(600, 53) + writer.AnyKindObjects(8).substr(kHeader.size());
  struct Case {
    const char* what;
    std::string list;
  };
  const Case cases[] = {
      {"a count too small", "Multipoint 500\r\n" + PointLines(800, 55)},
      {"a count too large, into its symbol line",
       "Multipoint 900\r\n" + PointLines(800, 57) + "    Symbol (35,0,12)\r\n"},
      {"a count too large, into the next object", "Multipoint 810\r\n" + PointLines(800, 59)},
      {"a part's count too small", "Collection 1\r\n  Multipoint 300\r\n" + PointLines(700, 61)},
      {"a count of 0", "Multipoint 0\r\n" + PointLines(600, 65)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& settings : {kMoveAll, std::string()}) {
      ExpectSameInChunks(before + c.list + after, kTurnAndStretch, {97, 1000, 4096}, settings);
    }
  }
  // A count too large at the map's end reads past it.
  ExpectSameInChunks(before + "Multipoint 900\r\n" + PointLines(800, 67), kTurnAndStretch,
                     {97, 1000, 4096}, kMoveAll);
}

TEST(ChunkedConversion, ErrorsInsideALongMultipointAreReportedAsByOneProcessor) {
  ExpectErrorsInsideListsReportedAsByOneProcessor(MapOfLongMultipoints(7), kMoveAll);
}

// What a run stopped midway leaves: whole lines of the converted map, short of its end, and
// the closing byte.
void ExpectWholeLinesOfAStoppedRun(const RepeatedMap& map, const std::string& written) {
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\x1a');
  const std::string kept = written.substr(0, written.size() - 1);
  EXPECT_TRUE(kept.ends_with("\r\n"));
  EXPECT_TRUE(map.IsConvertedPrefix(kept)) << kept.size() << " bytes";
  EXPECT_LT(kept.size() + 1, map.converted.size());
}

// Runs town.mif of the folder (the map) in chunks with the settings and sends the signal once
// the new map has begun, until a run is stopped before its end (at most five tries): whole
// lines of the converted map and the closing byte, then the end by the signal.
void ExpectAStopToLeaveWholeLines(const MapFolder& folder, const RepeatedMap& map,
                                  std::string_view settings, int signal) {
  // Written under its working name until it is complete.
  const std::string output = (folder.path() / "town_new.mif.partial").string();
  bool stoppedMidway = false;
  for (int attempt = 0; attempt < 5 && !stoppedMidway; ++attempt) {
    std::filesystem::remove(output);
    std::filesystem::remove_all(folder.path() / "config");
    folder.Write("config/geoshift/settings", settings);
    std::filesystem::permissions(folder.path() / "config/geoshift",
                                 std::filesystem::perms::owner_all);
    ProgramProcess program(ProgramProcess::Options{
        folder.path().string(), (folder.path() / "config").string(), SampleAnswers("town")});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(output) > 0 || program.Ended(); }));
    program.Signal(signal);
    const int status = program.Wait();
    if (status == kComplete) {
      EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""), map.converted));
      std::filesystem::remove(folder.path() / "town_new.mif");
      continue;  // it ended before the signal came: once more
    }
    stoppedMidway = true;
    EXPECT_EQ(program.EndingSignal(), signal) << "status " << status;
    EXPECT_FALSE(folder.Read("town_new.mif").has_value());
    ExpectWholeLinesOfAStoppedRun(map, folder.Read("town_new.mif.partial").value_or(""));
  }
  EXPECT_TRUE(stoppedMidway) << "every run ended before it was stopped";
}

// A run stopped with SIGTERM while chunks are taken leaves whole lines of the converted map
// and the closing byte: a file the run on one processor could have left.
TEST(ChunkedConversion, AStopInTheMiddleLeavesWholeLinesOfTheConvertedMap) {
  const RepeatedMap map = RepeatedSampleMap(4000);
  MapFolder folder;
  folder.Write("town.mif", map.input);
  ExpectAStopToLeaveWholeLines(folder, map, ChunkSettings(8, 16384), SIGTERM);
}

// A run of a map that is one long region, stopped with SIGTERM or SIGINT while its list's
// runs are taken: whole lines of the converted map, short of its end, and the closing byte.
TEST(ChunkedConversion, AStopInsideALongListLeavesWholeLinesOfTheConvertedMap) {
  RepeatedMap map;
  map.input = std::string(kHeader) + LongRegion({400000}, 71);
  MapFolder folder;
  folder.Write("town.mif", map.input);
  const Outcome alone = Convert(folder, SampleAnswers("town"), "ConversionJobs=1\n");
  ASSERT_EQ(alone.run.exitStatus, kComplete);
  map.converted = folder.Read("town_new.mif").value_or("");
  ASSERT_FALSE(map.converted.empty());
  std::filesystem::remove(folder.path() / "town_new.mif");
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ExpectAStopToLeaveWholeLines(folder, map, ChunkSettings(4, 16384), signal);
  }
}

// The same of a map that is one long multipoint whose points are moved.
TEST(ChunkedConversion, AStopInsideALongMultipointLeavesWholeLinesOfTheConvertedMap) {
  RepeatedMap map;
  map.input = std::string(kHeader) + LongMultipoint(400000, 73);
  MapFolder folder;
  folder.Write("town.mif", map.input);
  const Outcome alone = Convert(folder, SampleAnswers("town"), "ConversionJobs=1\n" + kMoveAll);
  ASSERT_EQ(alone.run.exitStatus, kComplete);
  map.converted = folder.Read("town_new.mif").value_or("");
  ASSERT_FALSE(map.converted.empty());
  // Its points moved, not copied.
  ASSERT_EQ(map.converted.find("139.000073 35.000073"), std::string::npos);
  std::filesystem::remove(folder.path() / "town_new.mif");
  ExpectAStopToLeaveWholeLines(folder, map, ChunkSettings(4, 16384) + kMoveAll, SIGTERM);
}

// The forkers of a chunked run and their chunk processes.
std::vector<pid_t> WorkersOf(pid_t program) {
  std::vector<pid_t> workers;
  for (pid_t forker : ChildProcessesOf(program)) {
    workers.push_back(forker);
    for (pid_t chunkProcess : ChildProcessesOf(forker)) workers.push_back(chunkProcess);
  }
  return workers;
}

// Gone, or dead and only waiting to be reaped.
bool Gone(pid_t pid) {
  const std::string state = ProcessStatField(pid, 0);
  return state.empty() || state == "Z" || state == "X";
}

// A chunk process stopped (SIGSTOP) while the run waits for its chunk: a closed window
// (SIGTERM) or a break (SIGINT) still ends the run, with whole lines of the converted map and
// the closing byte, and leaves no worker behind; the run then ends by that signal.
TEST(ChunkedConversion, AStoppedChunkProcessDoesNotHoldUpAStop) {
  const RepeatedMap map = RepeatedSampleMap(4000);
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    MapFolder folder;
    folder.Write("town.mif", map.input);
    folder.Write("config/geoshift/settings", ChunkSettings(4, 16384));
    std::filesystem::permissions(folder.path() / "config/geoshift",
                                 std::filesystem::perms::owner_all);
    // A console nobody reads holds the main process up once its pipe is full, while the
    // chunk processes work ahead; the test reads it only once a chunk process is stopped.
    ProgramProcess program(ProgramProcess::Options{
        folder.path().string(), (folder.path() / "config").string(), SampleAnswers("town"), true});
    ASSERT_TRUE(program.Started());
    pid_t stopped = -1;
    ASSERT_TRUE(WaitUntil([&] {
      if (program.Ended()) return true;
      for (pid_t forker : ChildProcessesOf(program.pid())) {
        for (pid_t chunkProcess : ChildProcessesOf(forker)) {
          kill(chunkProcess, SIGSTOP);
          WaitUntil([&] { return Gone(chunkProcess) || ProcessStatField(chunkProcess, 0) == "T"; });
          if (ProcessStatField(chunkProcess, 0) == "T") {
            stopped = chunkProcess;
            return true;
          }
        }
      }
      // Still before the chunks: a little more of the console read lets the run reach them.
      if (program.WaitingToWriteConsole()) program.DropConsole();
      return false;
    }));
    ASSERT_FALSE(program.Ended()) << "the run ended before a chunk process could be stopped";
    // The stop comes once everything else waits: the main process in poll for the stopped
    // process's chunk, every other worker for the main process.
    std::vector<pid_t> workers;
    ASSERT_TRUE(WaitUntil([&] {
      program.DropConsole();
      if (program.Ended()) return true;
      const std::string mainCall = BlockedSystemCall(program.pid());
      if (mainCall != "7" && mainCall != "271") return false;
      workers = WorkersOf(program.pid());
      for (pid_t worker : workers) {
        if (worker != stopped && BlockedSystemCall(worker) == "running") return false;
      }
      return true;
    }));
    ASSERT_FALSE(program.Ended()) << "the run ended with a chunk process stopped";
    program.Signal(signal);
    ASSERT_TRUE(WaitUntil([&] {
      program.DropConsole();
      return program.Ended();
    })) << "the run waits for the stopped chunk process";
    EXPECT_EQ(program.Wait(), 128 + signal);
    EXPECT_EQ(program.EndingSignal(), signal);
    EXPECT_FALSE(folder.Read("town_new.mif").has_value());
    ExpectWholeLinesOfAStoppedRun(map, folder.Read("town_new.mif.partial").value_or(""));
    for (pid_t worker : workers) {
      EXPECT_TRUE(WaitUntil([&] { return Gone(worker); }))
          << "worker " << worker << " is left, in state " << ProcessStatField(worker, 0)
          << " under " << ProcessStatField(worker, 1);
    }
  }
}

}  // namespace
}  // namespace geoshift::testing
