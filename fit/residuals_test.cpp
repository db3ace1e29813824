#include "fit/residuals.h"

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/float_status.h"
#include "core/run_state.h"

namespace geoshift {
namespace {

class ResidualsTest : public testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    SetWorkingFloatMode();
  }
};

// The record is the run's: the conversion's sine and cosine, the pure shift decided by them.
TEST_F(ResidualsTest, TheTransformIsFilledAsTheRunFillsIt) {
  const TransformParams turned = RunTransform({1, 2, 3, 4, 30, 1.5, 0.5});
  EXPECT_EQ(turned.oldX, 1);
  EXPECT_EQ(turned.newY, 4);
  EXPECT_EQ(turned.scaleY, 0.5);
  EXPECT_EQ(std::bit_cast<uint64_t>(turned.sinA), std::bit_cast<uint64_t>(SineOfAngle(30)));
  EXPECT_EQ(std::bit_cast<uint64_t>(turned.cosA), std::bit_cast<uint64_t>(CosineOfAngle(30)));
  EXPECT_FALSE(turned.pureShift);
  EXPECT_TRUE(RunTransform({1, 2, 3, 4, 0, 1, 1}).pureShift);
}

// Where the residuals put a point is where the conversion's point line writes it: the two
// stored differences, then the mapped values stored with the run's check, bit for bit.
TEST_F(ResidualsTest, TheFittedPositionIsThePointLines) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> place(-200, 200);
  const SevenNumbers transforms[] = {{139.55, 35.33, 139.5468, 35.3264, 0.001, 1.00001, 0.99998},
                                     {0, 0, -0.0032, 0.0032, 0, 1, 1},
                                     {5, -5, 100, 200, -123.4, 3, 0.25}};
  for (const SevenNumbers& n : transforms) {
    const TransformParams t = RunTransform(n);
    std::vector<ControlPoint> points;
    for (size_t i = 0; i < 50; ++i) {
      points.push_back({place(random), place(random), place(random), place(random), i + 1});
    }
    const std::optional<Residuals> residuals = ResidualsOf(points, t);
    ASSERT_TRUE(residuals);
    for (size_t i = 0; i < points.size(); ++i) {
      const double dx = StoreDouble(static_cast<long double>(points[i].x) - t.oldX);
      const double dy = StoreDouble(static_cast<long double>(points[i].y) - t.oldY);
      const FittedPoint& p = residuals->points[i];
      EXPECT_EQ(std::bit_cast<uint64_t>(p.fittedX), std::bit_cast<uint64_t>(MappedX(t, dx, dy)));
      EXPECT_EQ(std::bit_cast<uint64_t>(p.fittedY), std::bit_cast<uint64_t>(MappedY(t, dx, dy)));
      EXPECT_EQ(p.dx, points[i].targetX - p.fittedX);
      EXPECT_EQ(p.dy, points[i].targetY - p.fittedY);
    }
  }
}

// Each residual is the target less the fitted position, its length the distance; the RMS
// is over the points' distances, and the largest is the first point of the largest distance.
TEST_F(ResidualsTest, DistancesTheirRmsAndTheLargest) {
  const std::vector<ControlPoint> points = {
      {0, 0, 1, 0, 3}, {1, 1, 4, 5, 7}, {2, 2, 2, 2, 8}, {5, 5, 2, 1, 9}};
  const std::optional<Residuals> residuals =
      ResidualsOf(points, RunTransform({0, 0, 0, 0, 0, 1, 1}));
  ASSERT_TRUE(residuals);
  const double expected[][3] = {{1, 0, 1}, {3, 4, 5}, {0, 0, 0}, {-3, -4, 5}};
  ASSERT_EQ(residuals->points.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(residuals->points[i].point.line, points[i].line);
    EXPECT_EQ(residuals->points[i].dx, expected[i][0]);
    EXPECT_EQ(residuals->points[i].dy, expected[i][1]);
    EXPECT_EQ(residuals->points[i].length, expected[i][2]);
  }
  EXPECT_DOUBLE_EQ(residuals->rms, std::sqrt((1.0 + 25 + 0 + 25) / 4));
  EXPECT_EQ(residuals->largest, 1u);
}

// A position the conversion could not store is no residual: the run would stop there with
// error 6, and the fit says so instead of a number; no flag is left behind.
TEST_F(ResidualsTest, APositionBeyondTheDoubleRangeGivesNone) {
  const std::vector<ControlPoint> points = {{0, 0, 0, 0, 1}, {1e300, 0, 0, 0, 2}};
  EXPECT_FALSE(ResidualsOf(points, RunTransform({0, 0, 0, 0, 0, 1e10, 1})));
  EXPECT_EQ(RaisedFloatFlags(), 0u);
}

}  // namespace
}  // namespace geoshift
