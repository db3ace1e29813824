// A real reader of MIF files reads what geoshift writes: maps are converted, and GDAL reads
// each converted map back, both with ogrinfo, its command-line reader, and through its
// Python bindings. Every object must come through as a feature of its kind, and every vertex
// must be where the test, reading the input map itself, works out the shift puts it; a few
// first vertices are also given as worked out by hand. The sample as ogr2ogr writes it is
// converted too, every object moved. GDAL is a reader (and a writer of input) here,
// installed by scripts/install-deps for the tests; geoshift does not use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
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

// The first vertices of one feature, as worked out by hand.
struct FirstVertices {
  size_t feature;  // counted from 0
  const char* geometry;
  std::vector<std::pair<double, double>> xy;
};

struct GdalCase {
  const char* name;
  std::string map;
  std::string newX, newY;  // the shift, from an old reference point at 0 0
  size_t features;         // as counted by hand
  double tolerance;
  std::vector<FirstVertices> byHand;
};

void PrintTo(const GdalCase& c, std::ostream* os) { *os << c.name; }

// Skips the test where the reader cannot run, and fails it on CI, where it must.
::testing::AssertionResult ReaderRuns(const GdalReader& reader) {
  if (reader.available()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "GDAL's " << reader.name << " reader is missing: run scripts/install-deps as root";
}
#define SKIP_OR_FAIL_WITHOUT(reader)                                       \
  if (const ::testing::AssertionResult runs = ReaderRuns(reader); !runs) { \
    if (std::getenv("CI") != nullptr) FAIL() << runs.message();            \
    GTEST_SKIP() << runs.message();                                        \
  }
// The same for ogr2ogr, GDAL's writer of the maps other programs give.
#define SKIP_OR_FAIL_WITHOUT_OGR2OGR()                                             \
  if (std::system("ogr2ogr --version >/dev/null 2>&1") != 0) {                     \
    if (std::getenv("CI") != nullptr) FAIL() << "GDAL's ogr2ogr is missing";       \
    GTEST_SKIP() << "GDAL's ogr2ogr is missing: run scripts/install-deps as root"; \
  }

class GdalReadsBack : public ::testing::TestWithParam<std::tuple<GdalReader, GdalCase>> {};

TEST_P(GdalReadsBack, ReadsEveryFeatureWhereTheShiftPutsIt) {
  const auto& [reader, c] = GetParam();
  SKIP_OR_FAIL_WITHOUT(reader);
  MapFolder folder;
  folder.Write("town.mif", c.map);
  const RunResult run = folder.Run(Answers("town", "0", "0", c.newX, c.newY, "0", "1", "1"));
  ASSERT_EQ(run.exitStatus, kComplete) << run.console;

  const GdalReading reading = reader.read((folder.path() / "town_new.mif").string());
  ASSERT_TRUE(reading.read) << reading.diagnostics;
  ASSERT_EQ(reading.features.size(), c.features);
  const double dx = std::strtod(c.newX.c_str(), nullptr);
  const double dy = std::strtod(c.newY.c_str(), nullptr);
  const std::vector<ExpectedFeature> expected = FeaturesOf(c.map, dx, dy);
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
    for (size_t v = 0; v < got.xy.size(); ++v)
      EXPECT_NEAR(got.xy[v], expected[i].xy[v], c.tolerance);
  }
  for (const FirstVertices& hand : c.byHand) {
    SCOPED_TRACE("feature " + std::to_string(hand.feature + 1) + " by hand");
    const GdalFeature& got = reading.features[hand.feature];
    EXPECT_EQ(got.geometry, hand.geometry);
    ASSERT_GE(got.xy.size(), 2 * hand.xy.size());
    for (size_t v = 0; v < hand.xy.size(); ++v) {
      EXPECT_NEAR(got.xy[2 * v], hand.xy[v].first + dx, c.tolerance) << "vertex " << v;
      EXPECT_NEAR(got.xy[2 * v + 1], hand.xy[v].second + dy, c.tolerance) << "vertex " << v;
    }
  }
}

// Half a unit of the picture's seventh decimal, and a little for GDAL's own printing.
constexpr double kSeventhDecimal = 0.5e-7 + 1e-9;
// Numbers too wide for the picture are written with fifteen significant digits; these
// numbers have fewer.
constexpr double kExact = 1e-9;

const std::string kPlainHeader = CrLf(
    {"Version 300", "Charset \"WindowsJapanese\"", "Columns 1", "  Name Char(20)", "Data", ""});
const std::string kMetreHeader =
    CrLf({"Version 300", "Charset \"WindowsLatin1\"", "Delimiter \",\"",
          "CoordSys NonEarth Units \"m\" Bounds (0, -100000) (1000000, 100000)", "Columns 1",
          "  Name Char(20)", "Data", ""});
const std::string kWesternHeader =
    CrLf({"Version 300", "Charset \"WindowsLatin1\"", "Delimiter \",\"",
          "CoordSys Earth Projection 1, 104", "Columns 1", "  Name Char(20)", "Data", ""});

const GdalCase kGdalCases[] = {
    // The README's shift of the sample map: 0.0032 degrees west and north. Region, Pline,
    // Pline Multiple, Line, Point, Arc, Ellipse, Text, Rect, Multipoint.
    {"SampleMap",
     ReadSourceFile("examples/town.mif"),
     "-0.0032",
     "0.0032",
     10,
     kSeventhDecimal,
     {{0, "POLYGON", {{139.55, 35.32}, {139.56, 35.32}, {139.56, 35.33}}},
      {1, "LINESTRING", {{139.548, 35.315}, {139.552, 35.321}}},
      {3, "LINESTRING", {{139.546, 35.317}, {139.554, 35.328}}},
      {4, "POINT", {{139.5565, 35.3259}}}}},
    // Every object kind in metres (a projected map) and at longitudes west of -100: Region,
    // Pline, Line, Point, Arc, Ellipse, Text.
    {"MetreMap", kMetreHeader + CrLf(kEveryKindInMetresLines), "100", "-50", 7, kExact, {}},
    {"WesternMap",
     kWesternHeader + CrLf(kEveryKindInTheWestLines),
     "0.5",
     "0.25",
     7,
     kSeventhDecimal,
     {}},
    // Projected coordinates shifted by (1000, -500): every number too wide for the picture.
    // Region, Pline, Line, Point.
    {"WideMetreMap",
     kPlainHeader + CrLf(kMetreMapLines),
     "1000",
     "-500",
     4,
     kExact,
     {{0, "POLYGON", {{406547.2, -35000.25}, {406600.5, -35000.25}, {406600.5, -34950}}},
      {1, "LINESTRING", {{406547.2, -35000.25}, {-1234.5, 99999.125}, {12345678.5, -0.5}}},
      {2, "LINESTRING", {{406547.2, -35000.25}, {406600.5, -34950}}},
      {3, "POINT", {{406547.2, -35000.25}}}}},
    // Longitudes west of -100, shifted by (-0.5, 0.25): fields that fill the picture. Line,
    // Region, Pline, Point, Arc.
    {"WideWesternMap",
     kPlainHeader + CrLf(kWesternMapLines),
     "-0.5",
     "0.25",
     5,
     kSeventhDecimal,
     {{0, "LINESTRING", {{-116.8659, -27.00003}, {-116.8675, -27.00091}}},
      {1, "POLYGON", {{-116.8659, -27.00003}, {-116.8675, -27.00091}}},
      {2, "LINESTRING", {{-100, -1000.5}, {-99.5, -999.5}}},
      {3, "POINT", {{-117.25, 33.5}}}}},
    // Maps that end with a text cut off after its Justify line and after its box: each text
    // is read as a point at its box's moved corner. Point, Text; Text, Text.
    {"TextEndingAfterJustify",
     ReadSourceFile("tests/fixtures/text_ending_after_justify.mif"),
     "0.25",
     "-0.125",
     2,
     kSeventhDecimal,
     {{1, "POINT", {{12.5, 55.7}}}}},
    {"TextEndingAfterItsBox",
     ReadSourceFile("tests/fixtures/text_ending_after_its_box.mif"),
     "0.25",
     "-0.125",
     2,
     kSeventhDecimal,
     {{1, "POINT", {{24.5, 60.25}}}}},
};

INSTANTIATE_TEST_SUITE_P(
    Maps, GdalReadsBack,
    ::testing::Combine(::testing::ValuesIn(kGdalReaders), ::testing::ValuesIn(kGdalCases)),
    [](const ::testing::TestParamInfo<std::tuple<GdalReader, GdalCase>>& param) {
      return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

class GdalWrittenMap : public ::testing::TestWithParam<GdalReader> {};

// The sample as GDAL itself writes it (ogr2ogr to MapInfo File): lines ended by LF alone,
// PLINE MULTIPLE, texts with their string on the keyword line and no font line, arcs and
// ellipses as polylines and regions. Every object moves by the shift, vertex by vertex.
TEST_P(GdalWrittenMap, EveryObjectOfTheSampleAsOgr2ogrWritesItMoves) {
  const GdalReader& reader = GetParam();
  SKIP_OR_FAIL_WITHOUT(reader);
  SKIP_OR_FAIL_WITHOUT_OGR2OGR();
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

  const GdalReading before = reader.read((folder.path() / "ogr.mif").string());
  ASSERT_TRUE(before.read) << before.diagnostics;
  const RunResult run = folder.Run(Answers("ogr", "0", "0", "-0.0032", "0.0032", "0", "1", "1"));
  ASSERT_EQ(run.exitStatus, kComplete) << run.console;
  const GdalReading after = reader.read((folder.path() / "ogr_new.mif").string());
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

// The plane transformation of the command line's options, as the test works it out.
struct Shift {
  double oldX, oldY, newX, newY, angleDeg, scaleX, scaleY;
  std::vector<std::string> Options() const {
    auto text = [](double v) {
      std::ostringstream out;
      out.precision(17);
      out << v;
      return out.str();
    };
    return {"--from=" + text(oldX) + "," + text(oldY), "--to=" + text(newX) + "," + text(newY),
            "--angle=" + text(angleDeg), "--scale=" + text(scaleX) + "," + text(scaleY)};
  }
  std::pair<double, double> Of(double x, double y) const {
    const double a = angleDeg * 3.14159265358979323846 / 180;
    const double dx = x - oldX, dy = y - oldY;
    return {(dx * std::cos(a) - dy * std::sin(a)) * scaleX + newX,
            (dy * std::cos(a) + dx * std::sin(a)) * scaleY + newY};
  }
};

// The issue's transformation of a real map: about a point of it, turned and stretched.
const Shift kTurnAndStretch{139.55, 35.32, 139.5, 35.3, 30, 2, 0.5};
const Shift kIdentity{0, 0, 0, 0, 0, 1, 1};

// Every kind in the forms GDAL's own test data uses (LF line ends, Pline with its count
// below, RoundRect with its rounding on its line and below, a text's Spacing, Justify,
// Angle and label lines, a region's Center line, a Collection with a Line part). The
// features GDAL makes of boxes, moved upright, are checked by their envelopes: Rect, the
// two RoundRects, the Ellipse; the text's point, which GDAL works out from its box and
// angle, by its kind alone.
const std::string kEveryKindInGdalForms =
    ReadSourceFile("tests/fixtures/every_kind_in_gdal_forms.mif");
const std::vector<size_t> kBoxFeatures = {4, 5, 6, 7};
const size_t kTextFeature = 8;

// A GeoJSON of every geometry, MultiPoint and GeometryCollection among them, for ogr2ogr.
const std::string kEveryGeometryJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"mp"},"geometry":{"type":"MultiPoint","coordinates":
  [[139.551,35.319],[139.552,35.3195],[139.553,35.32]]}},
{"type":"Feature","properties":{"name":"gc"},"geometry":{"type":"GeometryCollection","geometries":[
  {"type":"Polygon","coordinates":[[[139.55,35.32],[139.56,35.32],[139.56,35.33],[139.55,35.32]]]},
  {"type":"LineString","coordinates":[[139.548,35.315],[139.552,35.321],[139.553,35.322]]},
  {"type":"MultiPoint","coordinates":[[139.54,35.31],[139.541,35.311]]}]}},
{"type":"Feature","properties":{"name":"pt"},"geometry":{"type":"Point","coordinates":[139.5565,35.3259]}},
{"type":"Feature","properties":{"name":"mpg"},"geometry":{"type":"MultiPolygon","coordinates":
  [[[[139.55,35.32],[139.56,35.32],[139.56,35.33],[139.55,35.32]]],
   [[[139.57,35.32],[139.58,35.32],[139.58,35.33],[139.57,35.32]]]]}},
{"type":"Feature","properties":{"name":"mls"},"geometry":{"type":"MultiLineString","coordinates":
  [[[139.548,35.315],[139.552,35.321]],[[139.54,35.31],[139.56,35.31],[139.57,35.32]]]}}
]})";

struct Envelope {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  explicit Envelope(const std::vector<double>& xy) {
    for (size_t v = 0; v + 1 < xy.size(); v += 2) {
      minX = std::min(minX, xy[v]);
      maxX = std::max(maxX, xy[v]);
      minY = std::min(minY, xy[v + 1]);
      maxY = std::max(maxY, xy[v + 1]);
    }
  }
};

// The map converted with every kind moved and read back: the same features of the same
// kinds, every vertex of a feature moved as points where the transformation puts it, and
// a box's feature upright about its moved centre with its sizes stretched.
void ExpectEveryKindMoved(const GdalReader& reader, const MapFolder& folder,
                          const std::string& name, const Shift& shift,
                          const std::vector<size_t>& boxes, size_t text, double tolerance) {
  const GdalReading before = reader.read((folder.path() / (name + ".mif")).string());
  ASSERT_TRUE(before.read) << before.diagnostics;
  std::vector<std::string> arguments = shift.Options();
  arguments.insert(arguments.begin(), "--all-objects");
  arguments.push_back(name);
  const RunResult run = folder.RunCommandLine(arguments);
  ASSERT_EQ(run.exitStatus, kComplete) << run.errors;
  EXPECT_EQ(run.errors, "");  // nothing was left unmoved
  const GdalReading after = reader.read((folder.path() / (name + "_new.mif")).string());
  ASSERT_TRUE(after.read) << after.diagnostics;
  ASSERT_EQ(after.features.size(), before.features.size());
  for (size_t i = 0; i < before.features.size(); ++i) {
    SCOPED_TRACE("feature " + std::to_string(i + 1) + " " + before.features[i].geometry);
    const GdalFeature& was = before.features[i];
    const GdalFeature& is = after.features[i];
    EXPECT_EQ(is.geometry, was.geometry);
    ASSERT_FALSE(was.xy.empty());
    if (i == text) continue;
    if (std::find(boxes.begin(), boxes.end(), i) != boxes.end()) {
      const Envelope old(was.xy), moved(is.xy);
      const auto [cx, cy] = shift.Of((old.minX + old.maxX) / 2, (old.minY + old.maxY) / 2);
      EXPECT_NEAR((moved.minX + moved.maxX) / 2, cx, tolerance);
      EXPECT_NEAR((moved.minY + moved.maxY) / 2, cy, tolerance);
      EXPECT_NEAR(moved.maxX - moved.minX, (old.maxX - old.minX) * shift.scaleX, tolerance);
      EXPECT_NEAR(moved.maxY - moved.minY, (old.maxY - old.minY) * shift.scaleY, tolerance);
      continue;
    }
    ASSERT_EQ(is.xy.size(), was.xy.size());
    for (size_t v = 0; v + 1 < was.xy.size(); v += 2) {
      const auto [x, y] = shift.Of(was.xy[v], was.xy[v + 1]);
      EXPECT_NEAR(is.xy[v], x, tolerance) << "vertex " << v / 2;
      EXPECT_NEAR(is.xy[v + 1], y, tolerance) << "vertex " << v / 2;
    }
  }
}

// Every kind, as GDAL's own test data writes them and as ogr2ogr writes a GeoJSON of every
// geometry, turned and stretched with every kind moved: GDAL reads each feature back of its
// kind and where the transformation puts it. (GDAL 3.6 writes a MultiPoint and a
// GeometryCollection as features of their parts: their parts are moved as their kinds.)
TEST_P(GdalWrittenMap, EveryKindMovesWithTheOption) {
  const GdalReader& reader = GetParam();
  SKIP_OR_FAIL_WITHOUT(reader);
  SKIP_OR_FAIL_WITHOUT_OGR2OGR();
  MapFolder folder;
  folder.Write("forms.mif", kEveryKindInGdalForms);
  {
    SCOPED_TRACE("GDAL's test data forms");
    ExpectEveryKindMoved(reader, folder, "forms", kTurnAndStretch, kBoxFeatures, kTextFeature,
                         2e-7);
  }
  folder.Write("every.geojson", kEveryGeometryJson);
  const std::string written =
      "cd '" + folder.path().string() +
      "' && ogr2ogr -f 'MapInfo File' ogr.mif every.geojson >/dev/null 2>&1";
  ASSERT_EQ(std::system(written.c_str()), 0);
  SCOPED_TRACE("ogr2ogr's map of a GeoJSON");
  ExpectEveryKindMoved(reader, folder, "ogr", kTurnAndStretch, {}, SIZE_MAX, 2e-7);
}

// The identity transformation with every kind moved leaves every coordinate's value as it
// was, as GDAL reads it: the maps' numbers have at most seven decimals.
TEST_P(GdalWrittenMap, TheIdentityWithEveryKindMovedLeavesEveryValue) {
  const GdalReader& reader = GetParam();
  SKIP_OR_FAIL_WITHOUT(reader);
  MapFolder folder;
  folder.Write("forms.mif", kEveryKindInGdalForms);
  ExpectEveryKindMoved(reader, folder, "forms", kIdentity, {}, SIZE_MAX, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, GdalWrittenMap, ::testing::ValuesIn(kGdalReaders),
                         [](const ::testing::TestParamInfo<GdalReader>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace geoshift::testing
