/*
 * Checks how written coordinates gather into a box, when that box counts as outside a map's
 * declared Bounds, and the exact bytes of the resulting note. Extents are built point by point
 * through Take, then handed with a declared box to LiesOutside or OutsideBoundsNote. The expected
 * texts are spelled out here, so a change of wording in the note fails a test.
 */
#include "conversion/written_extent.h"

#include <gtest/gtest.h>

#include <string>

namespace geoshift {
namespace {

// 変換した座標がBoundsの外にある and で移動 in code page 932.
const std::string kOutside =
    "\x95\xcf\x8a\xb7\x82\xb5\x82\xbd\x8d\xc0\x95\x57\x82\xaa"
    "Bounds\x82\xcc\x8a\x4f\x82\xc9\x82\xa0\x82\xe9";
const std::string kOption = " (--all-objects / MoveAllObjects=1 \x82\xc5\x88\xda\x93\xae)";

// The shown text stays the same whatever the edges are: the comparison uses the numbers, the note
// only the text.
DeclaredBounds Box(double minX, double minY, double maxX, double maxY) {
  return DeclaredBounds{true, minX, minY, maxX, maxY, "Bounds (0, 0) (1000, 1000)"};
}

CoordinateExtent ExtentOf(std::initializer_list<std::pair<double, double>> points) {
  CoordinateExtent extent;
  for (const auto& [x, y] : points) extent.Take(x, y);
  return extent;
}

TEST(CoordinateExtent, IsTheRunningMinimumAndMaximumOfEachAxis) {
  // The low corner (-2, -1) is none of the points: x comes from the second and y from the first.
  const CoordinateExtent extent = ExtentOf({{3, -1}, {-2, 5}, {1, 1}});
  EXPECT_EQ(extent.minX(), -2);
  EXPECT_EQ(extent.minY(), -1);
  EXPECT_EQ(extent.maxX(), 3);
  EXPECT_EQ(extent.maxY(), 5);
  // Joined in pieces, as the chunks of a map are, it is the same.
  CoordinateExtent pieces = ExtentOf({{1, 1}});
  pieces.Take(ExtentOf({{3, -1}}));
  // An empty extent has low at +infinity and high at -infinity, so neither comparison in Join
  // picks it.
  pieces.Take(CoordinateExtent{});
  pieces.Take(ExtentOf({{-2, 5}}));
  EXPECT_EQ(pieces.minX(), extent.minX());
  EXPECT_EQ(pieces.minY(), extent.minY());
  EXPECT_EQ(pieces.maxX(), extent.maxX());
  EXPECT_EQ(pieces.maxY(), extent.maxY());
}

TEST(LiesOutside, OnlyACoordinatePastAnEdgeOfADeclaredBoxIs) {
  struct Case {
    const char* name;
    CoordinateExtent extent;
    DeclaredBounds bounds;
    bool outside;
  };
  // Each row that is outside crosses a single edge, so losing one of the four comparisons fails
  // its own row.
  const Case cases[] = {
      {"inside", ExtentOf({{1, 1}, {999, 999}}), Box(0, 0, 1000, 1000), false},
      {"on the edges", ExtentOf({{0, 0}, {1000, 1000}}), Box(0, 0, 1000, 1000), false},
      {"left", ExtentOf({{-0.0000001, 5}}), Box(0, 0, 1000, 1000), true},
      {"below", ExtentOf({{5, -1}}), Box(0, 0, 1000, 1000), true},
      {"right", ExtentOf({{1000.0000001, 5}}), Box(0, 0, 1000, 1000), true},
      {"above", ExtentOf({{5, 1e300}}), Box(0, 0, 1000, 1000), true},
      {"nothing written", CoordinateExtent{}, Box(0, 0, 1000, 1000), false},
      {"no Bounds declared", ExtentOf({{-5, -5}}), DeclaredBounds{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(LiesOutside(c.extent, c.bounds), c.outside) << c.name;
}

TEST(OutsideBoundsNote, NamesTheMapTheBoundsAndTheOptionOnce) {
  // These points pass two edges, 3000 beyond 1000 and -5 below 0, yet give one line.
  const CoordinateExtent outside = ExtentOf({{10, 10}, {2000, 10}, {3000, -5}});
  EXPECT_EQ(OutsideBoundsNote(outside, Box(0, 0, 1000, 1000), "town.mif"),
            "town.mif: " + kOutside + ": Bounds (0, 0) (1000, 1000)" + kOption + "\n");
  EXPECT_EQ(OutsideBoundsNote(ExtentOf({{10, 10}}), Box(0, 0, 1000, 1000), "town.mif"), "");
  EXPECT_EQ(OutsideBoundsNote(outside, DeclaredBounds{}, "town.mif"), "");
  // The name's control bytes are escaped, as in every note.
  EXPECT_EQ(OutsideBoundsNote(outside, Box(0, 0, 1, 1), "a\x7f.mif").substr(0, 17),
            "'a'$'\\177''.mif':");
}

}  // namespace
}  // namespace geoshift
