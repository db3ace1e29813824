#include "drawing/svg_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoshift {
namespace {

struct Line {
  std::vector<DevicePoint> points;
  bool closed = false;
};

std::string Drawn(const std::vector<Line>& lines, size_t* leftOut = nullptr) {
  std::string document;
  {
    SvgPathWriter writer(document, "");
    for (const Line& line : lines) {
      writer.Begin(line.points[0]);
      for (size_t i = 1; i < line.points.size(); ++i) writer.To(line.points[i]);
      writer.End(line.closed);
    }
    writer.Finish();
    if (leftOut != nullptr) *leftOut = writer.NodesLeftOut();
  }
  return document;
}

TEST(SvgPathWriter, LeavesOutEachPointOnTheDevicePositionOfTheOneBefore) {
  struct Case {
    std::vector<Line> lines;
    std::string d;
    size_t leftOut;
  };
  const Case cases[] = {
      {{{{{10, 20}, {13, 20}, {13, 24}}}}, "M10 20l 3 0 0 4", 0},
      // Points on the same rounded position count once; a step back is a step.
      {{{{{10, 20}, {10, 20}, {11, 20}, {11, 20}, {11, 20}, {10, 20}}}}, "M10 20l 1 0-1 0", 3},
      // A ring is closed; a minus sign parts two numbers by itself.
      {{{{{5, 5}, {0, 9}, {-3, 2}}, true}}, "M5 5l-5 4-3-7z", 0},
      // A line that stays on one position is a dot.
      {{{{{7, 7}, {7, 7}, {7, 7}}}}, "M7 7l 0 0", 2},
      // Two lines in one element.
      {{{{{0, 0}, {1, 1}}}, {{{5, 5}, {5, 6}}, true}}, "M0 0l 1 1M5 5l 0 1z", 0},
  };
  for (const Case& c : cases) {
    size_t leftOut = 0;
    EXPECT_EQ(Drawn(c.lines, &leftOut), "<path d=\"" + c.d + "\"/>\n");
    EXPECT_EQ(leftOut, c.leftOut) << c.d;
  }
}

TEST(RoundedDevicePoint, RoundsToTheNearestUnitAndHoldsFarPointsAsNumbers) {
  EXPECT_EQ(RoundedDevicePoint(10.4, 10.6), (DevicePoint{10, 11}));
  EXPECT_EQ(RoundedDevicePoint(-0.4, -0.6), (DevicePoint{0, -1}));
  EXPECT_EQ(RoundedDevicePoint(2.5, 3.5), (DevicePoint{2, 4}));  // ties to even
  EXPECT_EQ(RoundedDevicePoint(1e300, -1e300), (DevicePoint{10000000, -10000000}));
  EXPECT_EQ(RoundedDevicePoint(0.0 / 0.0, 5).x, -10000000);
}

TEST(SvgPathWriter, SplitsALongLineIntoElementsOfAtMostItsNodesAndKeepsARingClosed) {
  Line ring;
  for (long i = 0; i < 10000; ++i) ring.points.push_back({i % 2 == 0 ? i : i + 1, i % 7});
  ring.closed = true;
  const std::string document = Drawn({ring});
  size_t elements = 0;
  for (size_t at = document.find("<path"); at != std::string::npos;
       at = document.find("<path", at + 1)) {
    ++elements;
    const size_t end = document.find("\"/>", at);
    // A node is a move or a step: one 'M', and two numbers a step.
    const std::string d = document.substr(at, end - at);
    size_t numbers = 0;
    for (size_t i = 0; i < d.size(); ++i) {
      const bool digit = d[i] >= '0' && d[i] <= '9';
      if (digit && (i == 0 || !(d[i - 1] >= '0' && d[i - 1] <= '9'))) ++numbers;
    }
    EXPECT_LE(numbers / 2, SvgPathWriter::kMostNodes);
  }
  EXPECT_EQ(elements, 3u);
  // Split, the ring is closed by a step back to its first point rather than by z, which would
  // close only the last element's part.
  EXPECT_EQ(document.find('z'), std::string::npos);
  EXPECT_NE(document.rfind("\"/>\n"), std::string::npos);
}

TEST(SvgPathWriter, DrawsMarksOnceForEachPositionInARow) {
  std::string document;
  {
    SvgPathWriter writer(document, "stroke=\"red\"");
    writer.Dot({1, 2});
    writer.Dot({1, 2});
    writer.Dot({3, 2});
    writer.Cross({10, 10}, 2);
    writer.Cross({10, 10}, 2);
    EXPECT_EQ(writer.NodesLeftOut(), 2u);
  }
  EXPECT_EQ(document, "<path stroke=\"red\" d=\"M1 2l 0 0M3 2l 0 0M8 8l 4 4m 0-4l-4 4\"/>\n");
}

}  // namespace
}  // namespace geoshift
