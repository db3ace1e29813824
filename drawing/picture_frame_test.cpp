#include "drawing/picture_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoshift {
namespace {

TEST(RoundStepAtLeast, IsTheSmallestOneTwoOrFiveTimesAPowerOfTenNotBelowTheValue) {
  struct Case {
    double atLeast;
    int mantissa, exponent;
  };
  const Case cases[] =
      {
          {1, 1, 0},     {1.0000001, 2, 0}, {2, 2, 0},      {2.1, 5, 0},    {5, 5, 0},
          {5.01, 1, 1},  {9.99, 1, 1},      {0.003, 5, -3}, {0.001, 1, -3}, {0.0011, 2, -3},
          {0.12, 2, -1}, {0.5, 5, -1},      {120, 2, 2},    {450000, 5, 5}, {1e-9, 1, -9},
          {0.1, 1, -1},  // 0.1 is a hair above a tenth as a double: still one tenth
      };
  for (const Case& c : cases) {
    const RoundStep step = RoundStepAtLeast(c.atLeast);
    EXPECT_EQ(step.mantissa, c.mantissa) << c.atLeast;
    EXPECT_EQ(step.exponent, c.exponent) << c.atLeast;
  }
}

std::vector<std::string> Labels(double low, double high, double scale, double spacing) {
  std::vector<std::string> labels;
  for (const AxisTick& tick : AxisTicks(low, high, scale, spacing)) labels.push_back(tick.label);
  return labels;
}

TEST(AxisTicks, StandAtRoundNumbersWithTheStepsDecimals) {
  struct Case {
    double low, high, scale, spacing;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      // 100 device units a step of 1: the integers inside.
      {-0.5, 3.2, 100, 100, {"0", "1", "2", "3"}},
      // The sample's longitudes: a step of 0.005 and three decimals.
      {139.5372, 139.5625, 33000, 110, {"139.540", "139.545", "139.550", "139.555", "139.560"}},
      // Negative values, a step of 0.2.
      {-1.05, -0.15, 500, 100, {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2"}},
      // Metres far from the origin: a step of 50 and no decimals.
      {406520, 406640, 5, 200, {"406550", "406600"}},
      // The edges themselves are ticks when they are round; zero is written once, plainly.
      {-10, 10, 10, 100, {"-10", "0", "10"}},
      // A step of 2e-6 keeps six decimals, however near to 35 the values are.
      {35.323195,
       35.323205,
       5e7,
       100,
       {"35.323196", "35.323198", "35.323200", "35.323202", "35.323204"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Labels(c.low, c.high, c.scale, c.spacing), c.labels) << c.low << " " << c.high;
  }
}

TEST(AxisTicks, PlacesEachTickAtItsValueAndNeverMoreThanSixtyFour) {
  const std::vector<AxisTick> ticks = AxisTicks(139.5372, 139.5625, 33000, 110);
  ASSERT_FALSE(ticks.empty());
  for (const AxisTick& tick : ticks) {
    EXPECT_NEAR(tick.device, (tick.value - 139.5372) * 33000, 1e-6);
  }
  // A spacing far too small for the axis is widened rather than giving thousands of ticks.
  EXPECT_LE(AxisTicks(0, 1000, 1, 0.001).size(), 64u);
  EXPECT_TRUE(AxisTicks(1, 1, 10, 100).empty());
  EXPECT_TRUE(AxisTicks(2, 1, 10, 100).empty());
}

TEST(FrameAround, DrawsBothAxesToOneScaleWithTheLargerSideAtItsLength) {
  struct Case {
    MapBox box;
    double scale;
    int width, height;
  };
  const Case cases[] = {
      // 10 x 5: 10 plus 4 % on each side over 900 units, the height in the same scale.
      {{0, 0, 10, 5}, 900 / 10.8, 900, 483},
      // Tall: the height is the longer side.
      {{0, 0, 5, 10}, 900 / 10.8, 483, 900},
      // A flat map keeps the shortest side, in the same scale.
      {{0, 0, 10, 0.1}, 900 / 10.8, 900, 300},
  };
  for (const Case& c : cases) {
    const PictureFrame frame = FrameAround(c.box, 90, 70, 900, 300);
    EXPECT_DOUBLE_EQ(frame.scale, c.scale);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.left, 90);
    EXPECT_EQ(frame.top, 70);
    // The box's centre is the plot's centre, and the device y grows downwards.
    EXPECT_NEAR(frame.DeviceX((c.box.minX + c.box.maxX) / 2), 90 + c.width / 2.0, 0.5);
    EXPECT_NEAR(frame.DeviceY((c.box.minY + c.box.maxY) / 2), 70 + c.height / 2.0, 0.5);
    EXPECT_GT(frame.DeviceY(c.box.minY), frame.DeviceY(c.box.maxY));
    EXPECT_DOUBLE_EQ(frame.MapXAt(frame.DeviceX(c.box.maxX)), c.box.maxX);
  }
}

TEST(FrameAround, GivesAPointOrAnEmptyMapABoxOfItsOwn) {
  // A single point at 139.5: drawn to the scale of a box of a thousandth of its size, in the
  // middle of a plot of the shortest sides.
  const PictureFrame point = FrameAround(MapBox{139.5, 35.3, 139.5, 35.3}, 0, 0, 900, 300);
  EXPECT_DOUBLE_EQ(point.scale, 900 / (0.1395 * 1.08));
  EXPECT_EQ(point.width, 300);
  EXPECT_EQ(point.height, 300);
  EXPECT_NEAR(point.DeviceX(139.5), 150, 0.5);
  EXPECT_NEAR(point.DeviceY(35.3), 150, 0.5);
  // A point at the origin and an empty map: the unit square.
  EXPECT_DOUBLE_EQ(FrameAround(MapBox{0, 0, 0, 0}, 0, 0, 900, 300).scale, 900 / 1.08);
  EXPECT_DOUBLE_EQ(FrameAround(MapBox{}, 0, 0, 900, 300).scale, 900 / 1.08);
  // A box too small for a double's digits to tell its edges apart is drawn larger.
  const PictureFrame tiny = FrameAround(MapBox{1e6, 1e6, 1e6 + 1e-7, 1e6}, 0, 0, 900, 300);
  EXPECT_NEAR(tiny.scale, 900 / (1e-3 * 1.08), 1e-3);
}

TEST(MapBox, TakesPointsAndOtherBoxesButNotAnEmptyOne) {
  MapBox box;
  EXPECT_TRUE(box.Empty());
  box.Take(3, -1);
  EXPECT_FALSE(box.Empty());
  box.Take(MapBox{});
  box.Take(MapBox{-2, 0, 1, 5});
  EXPECT_EQ(box.minX, -2);
  EXPECT_EQ(box.minY, -1);
  EXPECT_EQ(box.maxX, 3);
  EXPECT_EQ(box.maxY, 5);
}

}  // namespace
}  // namespace geoshift
