#include "drawing/map_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "drawing/map_lines.h"
#include "text/number_parse.h"

namespace geoshift {
namespace {

constexpr const char* kHeader =
    "Version 300\r\nCoordSys Earth Projection 1, 0\r\nColumns 1\r\n  Name Char(40)\r\nData\r\n\r\n";

// A shape as the tests write it: its kind, whether it was copied unmoved, and its pairs.
struct Shape {
  ShapeKind kind;
  bool unmoved;
  std::vector<double> xy;
  bool operator==(const Shape&) const = default;
};

std::vector<Shape> ShapesOf(const std::string& data, bool moveAllObjects) {
  MapShapeReader reader(moveAllObjects);
  ReadMapText(std::string(kHeader) + data, reader);
  const MapShapes& shapes = reader.Shapes();
  std::vector<Shape> out;
  for (const MapShape& shape : shapes.shapes) {
    Shape s{shape.kind, shape.unmoved, {}};
    for (size_t i = 0; i < shape.count; ++i) {
      s.xy.push_back(shapes.points[shape.first + i].x);
      s.xy.push_back(shapes.points[shape.first + i].y);
    }
    out.push_back(s);
  }
  return out;
}

void PrintTo(const Shape& shape, std::ostream* os) {
  *os << static_cast<int>(shape.kind) << (shape.unmoved ? " unmoved" : "") << " [";
  for (double v : shape.xy) *os << v << " ";
  *os << "]";
}

using K = ShapeKind;

TEST(MapShapeReader, ReadsEachKindAsTheConversionsDataLoopTakesIt) {
  struct Case {
    const char* data;
    bool moveAllObjects;
    std::vector<Shape> shapes;
  };
  const Case cases[] = {
      {"Region  2\r\n  3\r\n1 2\r\n3 4\r\n5 6\r\n  2\r\n7 8\r\n9 10\r\n    Pen (1,2,0)\r\n",
       false,
       {{K::kRing, false, {1, 2, 3, 4, 5, 6}}, {K::kRing, false, {7, 8, 9, 10}}}},
      {"Pline 2\r\n1 2\r\n3 4\r\nPline Multiple 2\r\n  1\r\n5 6\r\n  2\r\n7 8\r\n9 10\r\n",
       false,
       {{K::kLine, false, {1, 2, 3, 4}},
        {K::kLine, false, {5, 6}},
        {K::kLine, false, {7, 8, 9, 10}}}},
      // Pline alone has its count on the next line; keywords in any letter case.
      {"PLINE\r\n  2\r\n1 2\r\n3 4\r\nline 1 2 3 4\r\n",
       false,
       {{K::kLine, false, {1, 2, 3, 4}}, {K::kLine, false, {1, 2, 3, 4}}}},
      {"Point 1.5 -2.5\r\n    Symbol (35,0,12)\r\nEllipse 0 0 4 2\r\n",
       false,
       {{K::kDot, false, {1.5, -2.5}}, {K::kEllipse, false, {0, 0, 4, 2}}}},
      // An arc's angles on its line or on the next one.
      {"Arc 0 0 4 2 0 180\r\nArc 0 0 4 2\r\n 90 270\r\n",
       false,
       {{K::kArc, false, {0, 0, 4, 2, 0, 180}}, {K::kArc, false, {0, 0, 4, 2, 90, 270}}}},
      // A text's box after its string, or after the keyword line that holds the string.
      {"Text\r\n    \"a\"\r\n    1 2 3 4\r\n    Font (\"Arial\",0,12,0)\r\n    Angle 0\r\n"
       "Text \"b\"\r\n\t5 6 7 8\r\n",
       false,
       {{K::kBox, false, {1, 2, 3, 4}}, {K::kBox, false, {5, 6, 7, 8}}}},
      // Copied unmoved, marked where they stand: a rectangle, a multipoint's points, a centre,
      // a label's point; a collection's keyword line is no position, its parts are the data
      // loop's.
      {"Rect 1 2 3 4\r\nRoundrect 1 2 3 4 0.5\r\nMultipoint 2\r\n5 6\r\n7 8\r\n"
       "    Center 9 10\r\n    Label Line Arrow 11 12\r\nCollection 1\r\nRegion 1\r\n  1\r\n1 "
       "1\r\n",
       false,
       {{K::kBox, true, {1, 2, 3, 4}},
        {K::kBox, true, {1, 2, 3, 4}},
        {K::kDot, true, {5, 6}},
        {K::kDot, true, {7, 8}},
        {K::kDot, true, {9, 10}},
        {K::kDot, true, {11, 12}},
        {K::kRing, false, {1, 1}}}},
      // The same moved when the run moves every kind; a collection's parts indented by a tab,
      // a roundrect's rounding on its own line.
      {"Rect 1 2 3 4\r\nRoundrect 1 2 3 4\r\n 0.5\r\nMultipoint 2\r\n5 6\r\n7 8\r\n"
       "    Center 9 10\r\n    Label Line Arrow 11 12\r\nCollection 1\r\n\tRegion 1\r\n  1\r\n1 "
       "1\r\n",
       true,
       {{K::kBox, false, {1, 2, 3, 4}},
        {K::kBox, false, {1, 2, 3, 4}},
        {K::kDot, false, {5, 6}},
        {K::kDot, false, {7, 8}},
        {K::kDot, false, {9, 10}},
        {K::kDot, false, {11, 12}},
        {K::kRing, false, {1, 1}}}},
      // What the data loop does not take is no object: a keyword without its blank, a longer
      // word, a tab-indented keyword outside a collection, a text keyword line with more after
      // it than its string.
      {"Region\r\nRegions 1\r\n\tPoint 1 2\r\nText  x\r\nPoint 3 4\r\n",
       false,
       {{K::kDot, false, {3, 4}}}},
      // Numbers in the forms the conversion reads besides the plain one.
      {"Point 1.5E1 &H10\r\nLine 1D1 -2 .5 +3\r\n",
       false,
       {{K::kDot, false, {15, 16}}, {K::kLine, false, {10, -2, 0.5, 3}}}},
      // A count of 0 and a point line that holds no numbers: nothing drawn, nothing lost after.
      {"Pline 0\r\nRegion 1\r\n  2\r\nabc def\r\n1 2\r\nPoint 5 5\r\n",
       false,
       {{K::kRing, false, {1, 2}}, {K::kDot, false, {5, 5}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapesOf(c.data, c.moveAllObjects), c.shapes) << c.data;
  }
}

TEST(MapShapeReader, CountsTheUnmovedLinesAsTheConversionsNoteDoesForTheSample) {
  MapShapeReader reader(false);
  ASSERT_EQ(ReadMapLines(GEOSHIFT_SOURCE_DIR "/examples/town.mif", reader), 0);
  const MapShapes& shapes = reader.Shapes();
  // town.mif: 座標を変換せずに写した行: Rect 1, Multipoint 1, Center 1
  EXPECT_EQ(shapes.unmovedLines.counts, (std::array<int64_t, 6>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(shapes.coordSys, "CoordSys Earth Projection 1, 0");
  // The region's ring, the three polyline sections, the line, the point, the arc, the
  // ellipse and the text's box are moved; the rectangle, the multipoint's two points and the
  // centre stayed.
  size_t moved = 0, unmoved = 0;
  for (const MapShape& shape : shapes.shapes) ++(shape.unmoved ? unmoved : moved);
  EXPECT_EQ(moved, 9u);
  EXPECT_EQ(unmoved, 4u);
  EXPECT_DOUBLE_EQ(shapes.moved.minX, 139.54);
  EXPECT_DOUBLE_EQ(shapes.moved.maxY, 35.3320);
}

TEST(MapShapeReader, ReadsLinesEndedByCrLfCrOrLfAcrossTheBlocksOfAFile) {
  // The same map three ways, and once more in a file larger than a block.
  std::string crLf = std::string(kHeader) + "Pline 3\r\n1 2\r\n3 4\r\n5 6\r\n";
  std::string cr = crLf, lf = crLf;
  for (size_t at = cr.find("\r\n"); at != std::string::npos; at = cr.find("\r\n", at)) {
    cr.erase(at + 1, 1);
    ++at;
  }
  for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
    lf.erase(at, 1);
  for (const std::string& text : {crLf, cr, lf, crLf.substr(0, crLf.size() - 2)}) {
    MapShapeReader reader(false);
    ReadMapText(text, reader);
    ASSERT_EQ(reader.Shapes().shapes.size(), 1u);
    EXPECT_EQ(reader.Shapes().shapes[0].count, 3u);
  }
  std::string large = kHeader;
  const int kPoints = 150000;  // about 2 MB of point lines: two blocks and a part
  large += "Pline " + std::to_string(kPoints) + "\r\n";
  for (int i = 0; i < kPoints; ++i)
    large += std::to_string(i) + ".25 -" + std::to_string(i) + "\r\n";
  const std::string path = ::testing::TempDir() + "map_shapes_large.mif";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(large.data(), 1, large.size(), file);
  std::fclose(file);
  MapShapeReader reader(false);
  ASSERT_EQ(ReadMapLines(path, reader), 0);
  std::remove(path.c_str());
  const MapShapes& shapes = reader.Shapes();
  ASSERT_EQ(shapes.points.size(), static_cast<size_t>(kPoints));
  for (int i = 0; i < kPoints; ++i) {
    ASSERT_EQ(shapes.points[i].x, i + 0.25) << i;
    ASSERT_EQ(shapes.points[i].y, -i) << i;
  }
  MapShapeReader missing(false);
  EXPECT_EQ(ReadMapLines(path, missing), ENOENT);
}

// The picture's reading of plain decimals agrees with the conversion's exact one to within
// three units in the last place, on seeded coordinates of every width the maps use, in point
// lines (read eight digits at a time) and in fields alone; and declines every other form.
TEST(TryPlainDecimal, AgreesWithTheConversionsReadingWithinThreeUnitsInTheLastPlace) {
  std::mt19937_64 random(20270102);
  std::string data;
  std::vector<std::string> fields;
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(random() % 10);
    const double value =
        std::ldexp(static_cast<double>(random() % (1ULL << 40)), -20) * (random() % 2 ? 1 : -1);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    fields.push_back(text);
  }
  std::string map = kHeader;
  map += "Pline " + std::to_string(fields.size() / 2) + "\r\n";
  for (size_t i = 0; i + 1 < fields.size(); i += 2)
    map += fields[i] + "  " + fields[i + 1] + "\r\n";
  MapShapeReader reader(false);
  ReadMapText(map, reader);
  const MapShapes& shapes = reader.Shapes();
  ASSERT_EQ(shapes.points.size(), fields.size() / 2);
  for (size_t i = 0; i < fields.size(); ++i) {
    const double exact = static_cast<double>(TextToNumber(fields[i], kDoubleNumber).value);
    double alone = 0;
    ASSERT_TRUE(TryPlainDecimal(fields[i], alone)) << fields[i];
    const double inLine = i % 2 == 0 ? shapes.points[i / 2].x : shapes.points[i / 2].y;
    const double ulp = std::nextafter(std::fabs(exact), INFINITY) - std::fabs(exact);
    EXPECT_LE(std::fabs(alone - exact), 3 * ulp) << fields[i];
    EXPECT_EQ(inLine, alone) << fields[i];
  }
  double value = 0;
  for (const char* other :
       {"", "-", ".", "1e5", "1D3", "&H10", "1.2.3", "12a", "1,5", "+", "1234567890123456789"}) {
    EXPECT_FALSE(TryPlainDecimal(other, value)) << other;
  }
}

TEST(MapUnitsOf, NamesTheUnitOfTheCoordSysLine) {
  struct Case {
    const char* coordSys;
    const char* units;
  };
  const Case cases[] = {
      {"CoordSys Earth Projection 1, 0", "degrees"},
      {"coordsys earth projection 1, 104", "degrees"},
      {"CoordSys Earth Projection 8, 104, \"m\", 135, 0, 0.9999, 500000, 0", "m"},
      {"CoordSys NonEarth Units \"ft\" Bounds (0, 0) (100, 100)", "ft"},
      {"CoordSys NonEarth Units \"\"", ""},
      {"CoordSys Layout", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapUnitsOf(c.coordSys), c.units) << c.coordSys;
}

}  // namespace
}  // namespace geoshift
