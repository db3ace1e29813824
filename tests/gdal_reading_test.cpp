// A real reader of MIF files reads what geoshift writes: the sample map, a map in metres and
// a map of the western hemisphere are converted, and GDAL's ogrinfo reads each converted
// map back. Every object must come through as a feature, and the vertices must be the
// values the test works out from the input and the transformation. GDAL is a reader of the
// output here, installed by scripts/install-deps for the tests; geoshift does not use it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "tests/wide_maps.h"

namespace geoshift::testing {
namespace {

// What ogrinfo reads of one feature: its geometry's kind and its numbers in order.
struct Feature {
  std::string kind;
  std::vector<double> numbers;
};

bool HaveOgrinfo() { return std::system("command -v ogrinfo >/dev/null 2>&1") == 0; }

// Every feature of every layer of the file, as `ogrinfo -ro -al -q` lists them.
std::vector<Feature> ReadWithGdal(const std::string& path) {
  std::vector<Feature> features;
  const std::string command = "ogrinfo -ro -al -q '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return features;
  std::string output;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  pclose(pipe);
  size_t at = 0;
  while ((at = output.find("OGRFeature(", at)) != std::string::npos) {
    Feature feature;
    const size_t next = output.find("OGRFeature(", at + 1);
    const std::string block = output.substr(at, next - at);
    for (const char* kind :
         {"MULTIPOLYGON", "MULTILINESTRING", "POLYGON", "LINESTRING", "MULTIPOINT", "POINT"}) {
      const size_t start = block.find(std::string("\n  ") + kind + " ");
      if (start == std::string::npos) continue;
      feature.kind = kind;
      const size_t end = block.find('\n', start + 1);
      const std::string geometry = block.substr(start + 3, end - start - 3);
      const char* p = geometry.c_str() + feature.kind.size();
      while (*p != '\0') {
        char* after = nullptr;
        const double value = std::strtod(p, &after);
        if (after == p) {
          ++p;
          continue;
        }
        feature.numbers.push_back(value);
        p = after;
      }
      break;
    }
    features.push_back(std::move(feature));
    at = next;
  }
  return features;
}

// The first vertices of a feature, as pairs of x and y.
using Vertices = std::vector<std::pair<double, double>>;

void ExpectVertices(const Feature& feature, const std::string& kind, const Vertices& expected,
                    double tolerance) {
  EXPECT_EQ(feature.kind, kind);
  ASSERT_GE(feature.numbers.size(), 2 * expected.size()) << kind;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(feature.numbers[2 * i], expected[i].first, tolerance) << kind << " vertex " << i;
    EXPECT_NEAR(feature.numbers[2 * i + 1], expected[i].second, tolerance)
        << kind << " vertex " << i;
  }
}

class GdalReading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is missing: run scripts/install-deps as root";
  }
  // Converts the map with the answers and reads the converted map with GDAL.
  std::vector<Feature> ConvertAndRead(const std::string& map, const std::string& answers) {
    folder.Write("map.mif", map);
    EXPECT_EQ(folder.Run(answers).exitStatus, kComplete);
    return ReadWithGdal((folder.path() / "map_new.mif").string());
  }

  MapFolder folder;
};

const std::string kHeader = CrLf(
    {"Version 300", "Charset \"WindowsJapanese\"", "Columns 1", "  Name Char(20)", "Data", ""});

// Half a unit of the picture's seventh decimal, and a little for GDAL's own printing.
constexpr double kSeventhDecimal = 0.5e-7 + 1e-9;

// The README's shift of the sample map: 0.0032 degrees west and north.
TEST_F(GdalReading, TheSampleMap) {
  const std::vector<Feature> features =
      ConvertAndRead(ReadSourceFile("examples/town.mif"), SampleAnswers("map"));
  // Region, Pline, Pline Multiple, Line, Point, Arc, Ellipse, Text, Rect, Multipoint.
  ASSERT_EQ(features.size(), 10u);
  const double dx = -0.0032;
  const double dy = 0.0032;
  ExpectVertices(features[0], "POLYGON",
                 {{139.55 + dx, 35.32 + dy}, {139.56 + dx, 35.32 + dy}, {139.56 + dx, 35.33 + dy}},
                 kSeventhDecimal);
  ExpectVertices(features[1], "LINESTRING",
                 {{139.548 + dx, 35.315 + dy}, {139.552 + dx, 35.321 + dy}}, kSeventhDecimal);
  ExpectVertices(features[3], "LINESTRING",
                 {{139.546 + dx, 35.317 + dy}, {139.554 + dx, 35.328 + dy}}, kSeventhDecimal);
  ExpectVertices(features[4], "POINT", {{139.5565 + dx, 35.3259 + dy}}, kSeventhDecimal);
}

// Projected coordinates shifted by (1000, -500): every number too wide for the picture.
TEST_F(GdalReading, AMapInMetres) {
  const std::vector<Feature> features = ConvertAndRead(
      kHeader + CrLf(kMetreMapLines), Answers("map", "0", "0", "1000", "-500", "0", "1", "1"));
  ASSERT_EQ(features.size(), 4u);  // Region, Pline, Line, Point
  const auto moved = [](double x, double y) { return std::pair{x + 1000, y - 500}; };
  // Fifteen significant digits are written; these numbers have fewer.
  constexpr double kExact = 1e-9;
  ExpectVertices(features[0], "POLYGON",
                 {moved(406547.2, -35000.25), moved(406600.5, -35000.25), moved(406600.5, -34950)},
                 kExact);
  ExpectVertices(features[1], "LINESTRING",
                 {moved(406547.2, -35000.25), moved(-1234.5, 99999.125), moved(12345678.5, -0.5)},
                 kExact);
  ExpectVertices(features[2], "LINESTRING", {moved(406547.2, -35000.25), moved(406600.5, -34950)},
                 kExact);
  ExpectVertices(features[3], "POINT", {moved(406547.2, -35000.25)}, kExact);
}

// Longitudes west of -100, shifted by (-0.5, 0.25): fields that fill the picture.
TEST_F(GdalReading, AMapOfTheWesternHemisphere) {
  const std::vector<Feature> features = ConvertAndRead(
      kHeader + CrLf(kWesternMapLines), Answers("map", "0", "0", "-0.5", "0.25", "0", "1", "1"));
  ASSERT_EQ(features.size(), 5u);  // Line, Region, Pline, Point, Arc
  const auto moved = [](double x, double y) { return std::pair{x - 0.5, y + 0.25}; };
  ExpectVertices(features[0], "LINESTRING",
                 {moved(-116.8659, -27.00003), moved(-116.8675, -27.00091)}, kSeventhDecimal);
  ExpectVertices(features[1], "POLYGON", {moved(-116.8659, -27.00003), moved(-116.8675, -27.00091)},
                 kSeventhDecimal);
  ExpectVertices(features[2], "LINESTRING", {moved(-100, -1000.5), moved(-99.5, -999.5)},
                 kSeventhDecimal);
  ExpectVertices(features[3], "POINT", {moved(-117.25, 33.5)}, kSeventhDecimal);
}

}  // namespace
}  // namespace geoshift::testing
