// A real client reads what geoshift writes, through GDAL's Python bindings: the converted
// sample map, a map in metres and a map of the western hemisphere with every object kind,
// each read back, and every vertex of every feature GDAL finds held to what the test works
// out from the input map and the shift; and the sample as ogr2ogr writes it, converted with
// every object moved. GDAL is a reader (and a writer of input) here, not part of geoshift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gdal_reader.h"
#include "tests/map_run.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

// A feature as the test expects GDAL to read it; vertices are checked when they are given.
struct ExpectedFeature {
  std::string geometry;
  std::vector<double> xy;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// The features of a map's data section, read by the test itself: the converted objects
// moved by (dx, dy), the copied ones where they were. An arc and an ellipse, which GDAL
// turns into many vertices of its own, are checked by their kind alone.
std::vector<ExpectedFeature> FeaturesOf(const std::string& map, double dx, double dy) {
  std::vector<std::string> lines;
  std::istringstream in(map);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  size_t at = 0;
  while (at < lines.size() && Lower(Words(lines[at]).empty() ? "" : Words(lines[at])[0]) != "data")
    ++at;
  ++at;
  std::vector<ExpectedFeature> features;
  auto points = [&](size_t count, double byX, double byY, std::vector<double>& xy) {
    for (size_t i = 0; i < count; ++i) {
      const std::vector<std::string> w = Words(lines[at++]);
      xy.push_back(std::strtod(w[0].c_str(), nullptr) + byX);
      xy.push_back(std::strtod(w[1].c_str(), nullptr) + byY);
    }
  };
  while (at < lines.size()) {
    const std::vector<std::string> w = Words(lines[at++]);
    if (w.empty()) continue;
    const std::string kind = Lower(w[0]);
    ExpectedFeature feature;
    if (kind == "region") {
      feature.geometry = "POLYGON";  // the maps here have regions of one polygon
      points(std::stoul(Words(lines[at++])[0]), dx, dy, feature.xy);
      // GDAL closes a ring that does not end where it began.
      const size_t n = feature.xy.size();
      if (n >= 4 && (feature.xy[0] != feature.xy[n - 2] || feature.xy[1] != feature.xy[n - 1])) {
        feature.xy.push_back(feature.xy[0]);
        feature.xy.push_back(feature.xy[1]);
      }
    } else if (kind == "pline" && w.size() > 1 && Lower(w[1]) == "multiple") {
      feature.geometry = "MULTILINESTRING";
      for (unsigned long s = std::stoul(w[2]); s > 0; --s) {
        points(std::stoul(Words(lines[at++])[0]), dx, dy, feature.xy);
      }
    } else if (kind == "pline") {
      feature.geometry = "LINESTRING";
      points(std::stoul(w[1]), dx, dy, feature.xy);
    } else if (kind == "line" || kind == "point") {
      feature.geometry = kind == "line" ? "LINESTRING" : "POINT";
      for (size_t i = 1; i + 1 < w.size(); i += 2) {
        feature.xy.push_back(std::strtod(w[i].c_str(), nullptr) + dx);
        feature.xy.push_back(std::strtod(w[i + 1].c_str(), nullptr) + dy);
      }
    } else if (kind == "arc") {
      feature.geometry = "LINESTRING";
    } else if (kind == "ellipse" || kind == "rect") {
      feature.geometry = "POLYGON";
    } else if (kind == "text") {
      feature.geometry = "POINT";  // at the box's lower left corner
      ++at;
      const std::vector<std::string> box = Words(lines[at++]);
      feature.xy = {
          std::min(std::strtod(box[0].c_str(), nullptr), std::strtod(box[2].c_str(), nullptr)) + dx,
          std::min(std::strtod(box[1].c_str(), nullptr), std::strtod(box[3].c_str(), nullptr)) +
              dy};
    } else if (kind == "multipoint") {
      feature.geometry = "MULTIPOINT";  // copied, not moved
      points(std::stoul(w[1]), 0, 0, feature.xy);
    } else {
      continue;
    }
    features.push_back(std::move(feature));
  }
  return features;
}

struct GdalCase {
  const char* name;
  std::string map;
  std::string newX, newY;  // the shift, from an old reference point at 0 0
  const char* waitingFor = nullptr;
};

void PrintTo(const GdalCase& c, std::ostream* os) { *os << c.name; }

class GdalFeatures : public ::testing::TestWithParam<GdalCase> {};

TEST_P(GdalFeatures, ReadsEveryFeatureWhereTheShiftPutsIt) {
  const GdalCase& c = GetParam();
  if (c.waitingFor != nullptr) GTEST_SKIP() << c.waitingFor;
  if (!GdalAvailable()) {
    if (std::getenv("CI") != nullptr) FAIL() << "GDAL's Python bindings are missing";
    GTEST_SKIP() << "GDAL's Python bindings are missing: run scripts/install-deps as root";
  }
  MapFolder folder;
  folder.Write("town.mif", c.map);
  const RunResult run = folder.Run(Answers("town", "0", "0", c.newX, c.newY, "0", "1", "1"));
  ASSERT_EQ(run.exitStatus, kComplete) << run.console;

  const testing::GdalReading reading = ReadWithGdal((folder.path() / "town_new.mif").string());
  ASSERT_TRUE(reading.read) << reading.diagnostics;
  const std::vector<ExpectedFeature> expected =
      FeaturesOf(c.map, std::strtod(c.newX.c_str(), nullptr), std::strtod(c.newY.c_str(), nullptr));
  ASSERT_EQ(reading.features.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("feature " + std::to_string(i + 1));
    const GdalFeature& got = reading.features[i];
    EXPECT_EQ(got.geometry, expected[i].geometry);
    if (expected[i].xy.empty()) {
      EXPECT_FALSE(got.xy.empty());
      continue;
    }
    ASSERT_EQ(got.xy.size(), expected[i].xy.size());
    // The picture writes seven decimals; the shifts here are exact at that precision.
    for (size_t v = 0; v < got.xy.size(); ++v) EXPECT_NEAR(got.xy[v], expected[i].xy[v], 1e-7);
  }
}

// Every object kind in metres (a projected map) and at longitudes west of -100.
const std::string kMetreMap =
    CrLf({"Version 300",
          "Charset \"WindowsLatin1\"",
          "Delimiter \",\"",
          "CoordSys NonEarth Units \"m\" Bounds (0, -100000) (1000000, 100000)",
          "Columns 1",
          "  Name Char(20)",
          "Data",
          "",
          "Region  1",
          "  4",
          "406547.2 -35000.25",
          "406600.5 -35000.25",
          "406600.5 -34950.75",
          "406547.2 -34950.75",
          "Pline 3",
          "406500 -35100.5",
          "406550.25 -35050",
          "406600.125 -35000.75",
          "Line 406547.2 -35000.25 406600.5 -34950.75",
          "Point 406547.2 -35000.25",
          "Arc 406500 -35100 406600 -35000 0 90",
          "Ellipse 406500 -35100 406600 -35000",
          "Text",
          "    \"A\"",
          "    406547.2 -35000.25 406600.5 -34950.75",
          "    Font (\"Arial\",0,9,0)",
          "    Angle 0"});
const std::string kWesternMap = CrLf({"Version 300",
                                      "Charset \"WindowsLatin1\"",
                                      "Delimiter \",\"",
                                      "CoordSys Earth Projection 1, 104",
                                      "Columns 1",
                                      "  Name Char(20)",
                                      "Data",
                                      "",
                                      "Region  1",
                                      "  4",
                                      "-116.8659 -27.00003",
                                      "-116.8675 -27.00003",
                                      "-116.8675 -27.00091",
                                      "-116.8659 -27.00091",
                                      "Pline 2",
                                      "-116.8659 -27.00003",
                                      "-116.8675 -27.00091",
                                      "Line -116.8659 -27.00003 -116.8675 -27.00091",
                                      "Point -116.8659 -27.00003",
                                      "Arc -116.9 -27.1 -116.8 -27 0 90",
                                      "Ellipse -116.9 -27.1 -116.8 -27",
                                      "Text",
                                      "    \"A\"",
                                      "    -116.8659 -27.00003 -116.8675 -27.00091",
                                      "    Font (\"Arial\",0,9,0)",
                                      "    Angle 0"});

const GdalCase kGdalCases[] = {
    {"SampleMap", ReadSourceFile("examples/town.mif"), "-0.0032", "0.0032"},
    {"MetreMap", kMetreMap, "100", "-50"},
    {"WesternMap", kWesternMap, "0.5", "0.25"},
};

INSTANTIATE_TEST_SUITE_P(Maps, GdalFeatures, ::testing::ValuesIn(kGdalCases),
                         [](const ::testing::TestParamInfo<GdalCase>& param) {
                           return param.param.name;
                         });

// The sample as GDAL itself writes it (ogr2ogr to MapInfo File): lines ended by LF alone,
// PLINE MULTIPLE, texts with their string on the keyword line and no font line, arcs and
// ellipses as polylines and regions. Every object moves by the shift, vertex by vertex.
TEST(GdalWrittenMap, EveryObjectOfTheSampleAsOgr2ogrWritesItMoves) {
  if (!GdalAvailable() || std::system("ogr2ogr --version >/dev/null 2>&1") != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "GDAL is missing";
    GTEST_SKIP() << "GDAL is missing: run scripts/install-deps as root";
  }
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  const std::string written = "cd '" + folder.path().string() +
                              "' && ogr2ogr -f 'MapInfo File' ogr.mif town.mif >/dev/null 2>&1";
  ASSERT_EQ(std::system(written.c_str()), 0);
  const std::string gdalMap = folder.Read("ogr.mif").value_or("");
  // The forms this map holds, which the tables' own layout does not.
  EXPECT_EQ(gdalMap.find('\r'), std::string::npos);
  EXPECT_NE(gdalMap.find("PLINE MULTIPLE"), std::string::npos);
  EXPECT_NE(gdalMap.find("Text \""), std::string::npos);

  const testing::GdalReading before = ReadWithGdal((folder.path() / "ogr.mif").string());
  ASSERT_TRUE(before.read) << before.diagnostics;
  const RunResult run = folder.Run(Answers("ogr", "0", "0", "-0.0032", "0.0032", "0", "1", "1"));
  ASSERT_EQ(run.exitStatus, kComplete) << run.console;
  const testing::GdalReading after = ReadWithGdal((folder.path() / "ogr_new.mif").string());
  ASSERT_TRUE(after.read) << after.diagnostics;

  ASSERT_EQ(after.features.size(), before.features.size());
  EXPECT_GE(after.features.size(), 10u);
  for (size_t i = 0; i < before.features.size(); ++i) {
    SCOPED_TRACE("feature " + std::to_string(i + 1) + " " + before.features[i].geometry);
    const GdalFeature& was = before.features[i];
    const GdalFeature& is = after.features[i];
    EXPECT_EQ(is.geometry, was.geometry);
    ASSERT_EQ(is.xy.size(), was.xy.size());
    ASSERT_FALSE(was.xy.empty());
    // GDAL writes up to 15 significant digits, the picture seven decimals.
    for (size_t v = 0; v < was.xy.size(); v += 2) {
      EXPECT_NEAR(is.xy[v], was.xy[v] - 0.0032, 1e-7);
      EXPECT_NEAR(is.xy[v + 1], was.xy[v + 1] + 0.0032, 1e-7);
    }
  }
}

}  // namespace
}  // namespace geoshift::testing
