#include "drawing/move_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/map_lines.h"
#include "drawing/svg_path.h"

namespace geoshift {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

MapShapes ShapesOf(const std::string& data) {
  MapShapeReader reader(false);
  ReadMapText("CoordSys Earth Projection 1, 0\r\nData\r\n" + data, reader);
  return reader.Shapes();
}

TEST(ResidualFactor, EnlargesTheLongestResidualToAtMostItsVisibleLengthByARoundNumber) {
  struct Case {
    double longest;  // device units
    double factor;
  };
  const Case cases[] = {
      {0, 1},  {-1, 1},  {40, 1}, {400, 1},     {39, 1},       {20, 2},
      {10, 2}, {7.9, 5}, {4, 10}, {0.04, 1000}, {0.033, 1000}, {0.0079, 5000},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ResidualFactor(c.longest), c.factor) << c.longest;
  }
  // However small, a residual is drawn at most the visible length long.
  for (const double longest : {0.0123, 3.3e-7, 17.0, 0.5}) {
    const double factor = ResidualFactor(longest);
    EXPECT_LE(longest * factor, kVisibleResidual * (1 + 1e-12)) << longest;
    EXPECT_GT(longest * factor * 2.5, kVisibleResidual) << longest;  // and not far short of it
  }
}

TEST(MovePictureSvg, DrawsControlPointsWithTheirResidualsEnlargedAndSaysByHowMuch) {
  const MapShapes before = ShapesOf("Region 1\r\n  4\r\n0 0\r\n10 0\r\n10 10\r\n0 0\r\n");
  const MapShapes after = ShapesOf("Region 1\r\n  4\r\n1 1\r\n11 1\r\n11 11\r\n1 1\r\n");
  MovePicture picture;
  picture.title = "map";
  picture.before = &before;
  picture.after = &after;
  // Residuals of 0.001 and 0.0005 map units in a plot of about 900 / 11.9 units a map unit:
  // 0.076 device units at most, enlarged 500 times to 38.
  picture.controlPoints = {
      {0, 0, 1.001, 1, 1, 1}, {10, 10, 11, 11.0005, 11, 11}, {10, 0, 11, 1, 11, 1}};
  const std::string svg = MovePictureSvg(picture);
  EXPECT_EQ(Count(svg, "<g id=\"control-points\">"), 1u);
  // Each control point's old place, its target's cross, its fitted dot and its residual.
  EXPECT_EQ(Count(svg, "<circle"), 3 * 2 + 2u);  // and two in the legend
  EXPECT_NE(svg.find("drawn \xc3\x97"
                     "500 (enlarged 500 times)"),
            std::string::npos);
  const PictureFrame frame = MovePictureFrame(picture);
  EXPECT_DOUBLE_EQ(ResidualFactor(0.001 * frame.scale), 500);
  // The first residual's line: from the fitted place to 500 times the residual away.
  const DevicePoint fitted = RoundedDevicePoint(frame.DeviceX(1), frame.DeviceY(1));
  const DevicePoint tip =
      RoundedDevicePoint(frame.DeviceX(1) + 0.001 * 500 * frame.scale, frame.DeviceY(1));
  EXPECT_NE(svg.find("d=\"M" + std::to_string(fitted.x) + " " + std::to_string(fitted.y) + "L" +
                     std::to_string(tip.x) + " " + std::to_string(tip.y) + "\""),
            std::string::npos)
      << svg;
  // Without control points there is none of it.
  picture.controlPoints.clear();
  const std::string plain = MovePictureSvg(picture);
  EXPECT_EQ(plain.find("control-points"), std::string::npos);
  EXPECT_EQ(plain.find("residual"), std::string::npos);
}

TEST(MovePictureSvg, DrawsNothingOfAListTheMapEndedInBeforeItsFirstPoint) {
  const MapShapes cut = ShapesOf("Point 5 5\r\nRegion 1\r\n  4\r\n");
  ASSERT_EQ(cut.shapes.size(), 2u);
  ASSERT_EQ(cut.shapes.back().count, 0u);
  MovePicture picture;
  picture.before = &cut;
  picture.after = &cut;
  const std::string svg = MovePictureSvg(picture);
  // The point before and after, and no line.
  EXPECT_EQ(Count(svg, "l 0 0"), 2u);
  EXPECT_EQ(svg.find("stroke-linejoin=\"round\" d="), std::string::npos);
}

TEST(MovePictureFrame, HoldsTheMapBeforeAndAfterWhatStayedAndTheControlPoints) {
  const MapShapes before = ShapesOf("Point 0 0\r\n");
  const MapShapes after = ShapesOf("Point 10 0\r\nRect 0 -5 1 -4\r\n");
  MovePicture picture;
  picture.before = &before;
  picture.after = &after;
  picture.controlPoints = {{0, 0, 0, 20, 0, 19}};
  const PictureFrame frame = MovePictureFrame(picture);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {0.0, -5.0}, {0.0, 20.0}}) {
    EXPECT_GT(frame.DeviceX(x), frame.left);
    EXPECT_LT(frame.DeviceX(x), frame.left + frame.width);
    EXPECT_GT(frame.DeviceY(y), frame.top);
    EXPECT_LT(frame.DeviceY(y), frame.top + frame.height);
  }
}

TEST(MovePictureSvg, WritesTheTextsItShowsEscapedAndTheUnmovedCountsInItsLegend) {
  const MapShapes before = ShapesOf("Point 0 0\r\n");
  const MapShapes after = ShapesOf("Point 1 1\r\n    Center 5 5\r\n");
  MovePicture picture;
  picture.title = "a<&\"b.mif \xe2\x86\x92 a<&\"b_new.mif";
  picture.captions = {"--angle=<&>"};
  picture.units = "\"m\"";
  picture.before = &before;
  picture.after = &after;
  picture.unmoved.counts = {0, 0, 0, 0, 1, 0};
  const std::string svg = MovePictureSvg(picture);
  EXPECT_EQ(svg.find("a<&"), std::string::npos);
  EXPECT_EQ(Count(svg, "a&lt;&amp;&quot;b.mif \xe2\x86\x92 a&lt;&amp;&quot;b_new.mif"), 2u);
  EXPECT_NE(svg.find("--angle=&lt;&amp;&gt;"), std::string::npos);
  EXPECT_NE(svg.find("x (&quot;m&quot;)"), std::string::npos);
  EXPECT_NE(svg.find("Center 1"), std::string::npos);
  // The three groups of the map, each in its colour: what stayed, before and after.
  EXPECT_NE(svg.find(std::string("<g id=\"unmoved\" stroke=\"") + kUnmovedColour),
            std::string::npos);
  EXPECT_NE(svg.find(std::string("<g id=\"before\" stroke=\"") + kBeforeColour), std::string::npos);
  EXPECT_NE(svg.find(std::string("<g id=\"after\" stroke=\"") + kAfterColour), std::string::npos);
}

}  // namespace
}  // namespace geoshift
