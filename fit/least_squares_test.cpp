#include "fit/least_squares.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/transform.h"
#include "core/float_status.h"

namespace geoshift {
namespace {

// A known transformation and the old positions of control points it makes exactly.
struct Known {
  const char* name;
  SevenNumbers numbers;
  std::vector<std::pair<double, double>> old;
  FitModel model;
  double tolerance;  // of each number, as a share of its size (of 1 at the least)
};

// Where the known transformation puts a point, as the conversion computes it: in working
// precision with the conversion's own sine and cosine, rounded once.
std::pair<double, double> Image(const SevenNumbers& n, double x, double y) {
  const long double c = CosineOfAngle(n.angleDeg), s = SineOfAngle(n.angleDeg);
  const long double u = static_cast<long double>(x) - n.oldX;
  const long double v = static_cast<long double>(y) - n.oldY;
  return {static_cast<double>(n.newX + n.scaleX * (u * c - v * s)),
          static_cast<double>(n.newY + n.scaleY * (u * s + v * c))};
}

std::vector<ControlPoint> Mapped(const Known& k) {
  std::vector<ControlPoint> points;
  for (const auto& [x, y] : k.old) {
    const auto [targetX, targetY] = Image(k.numbers, x, y);
    points.push_back({x, y, targetX, targetY, points.size() + 1});
  }
  return points;
}

std::pair<double, double> Centroid(const std::vector<ControlPoint>& points) {
  long double x = 0, y = 0;
  for (const ControlPoint& p : points) {
    x += p.x;
    y += p.y;
  }
  return {static_cast<double>(x / points.size()), static_cast<double>(y / points.size())};
}

void ExpectNear(const char* what, double fitted, double known, double tolerance) {
  EXPECT_LE(std::fabs(fitted - known), tolerance * std::max(1.0, std::fabs(known)))
      << what << ": fitted " << fitted << ", known " << known;
}

const std::vector<std::pair<double, double>> kSquareAndMore = {
    {0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 7}};
const std::vector<std::pair<double, double>> kKamakura = {{139.5468, 35.3232},
                                                          {139.5568, 35.3232},
                                                          {139.5568, 35.3332},
                                                          {139.5533, 35.3291},
                                                          {139.5438, 35.3282}};
const std::vector<std::pair<double, double>> kProjected = {
    {406547.2, 3908120.5}, {407547.9, 3908020.1}, {407100.3, 3909500.7}, {406200.0, 3909100.0}};
// A long thin triangle: the points spread a thousand times less across than along.
const std::vector<std::pair<double, double>> kThin = {{0, 0}, {1000, 1}, {2000, 0.5}, {500, 0.2}};

// Control points made by a known transformation give it back: the angle and scales to the
// last digits, the reference points as the centroid and its image.
TEST(FitSevenNumbers, GivesBackTheTransformationThatMadeThePoints) {
  const std::vector<Known> cases = {
      {"SimilarityTurnedAndStretched",
       {5, 5, 100, 200, 30, 2, 2},
       kSquareAndMore,
       FitModel::kSimilarity,
       1e-13},
      {"SimilarityOfTwoPoints",
       {0, 0, 1, 1, -120, 0.5, 0.5},
       {{1, 2}, {4, -3}},
       FitModel::kSimilarity,
       1e-13},
      {"SimilarityAShiftAlone",
       {0, 0, -0.0032, 0.0032, 0, 1, 1},
       kKamakura,
       FitModel::kSimilarity,
       1e-12},
      {"FullTwoScales", {5, 5, 100, 200, -40, 1.5, 0.7}, kSquareAndMore, FitModel::kFull, 1e-13},
      {"FullThreePoints",
       {0, 0, 0, 0, 75, 3, 0.25},
       {{0, 0}, {1, 0}, {0, 1}},
       FitModel::kFull,
       1e-13},
      {"FullTheDatumStep",
       {139.55, 35.33, 139.5468, 35.3264, 0.001, 1.00001, 0.99998},
       kKamakura,
       FitModel::kFull,
       1e-10},
      {"FullProjectedMetres",
       {406000, 3908000, 406100.5, 3907950.25, -2.5, 1.0004, 0.9996},
       kProjected,
       FitModel::kFull,
       1e-11},
      {"FullNearlyAHalfTurn",
       {0, 0, 0, 0, 179.75, 1.2, 0.8},
       kSquareAndMore,
       FitModel::kFull,
       1e-13},
      {"FullAQuarterTurn", {0, 0, 0, 0, 90, 2, 1}, kSquareAndMore, FitModel::kFull, 1e-13},
      {"FullBackwards", {0, 0, 0, 0, -179.5, 1, 3}, kSquareAndMore, FitModel::kFull, 1e-13},
      {"FullATinyTurn", {0, 0, 0, 0, 1e-9, 1, 1}, kSquareAndMore, FitModel::kFull, 1e-13},
      {"FullATurnOfAHundredthOfTheLastPlace",
       {0, 0, 0, 0, 1e-14, 1, 1},
       kSquareAndMore,
       FitModel::kFull,
       1e-16},
      {"FullAThinTriangle", {0, 0, 0, 0, 10, 1.1, 0.9}, kThin, FitModel::kFull, 1e-9},
  };
  for (const Known& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<ControlPoint> points = Mapped(k);
    const LeastSquaresFit fit = FitSevenNumbers(points, k.model);
    ASSERT_EQ(fit.failure, FitFailure::kNone);
    const auto [cx, cy] = Centroid(points);
    const auto [ix, iy] = Image(k.numbers, cx, cy);
    EXPECT_EQ(fit.numbers.oldX, cx);
    EXPECT_EQ(fit.numbers.oldY, cy);
    const double size = std::max({std::fabs(ix), std::fabs(iy), 1.0});
    ExpectNear("new X", fit.numbers.newX, ix, k.tolerance * size);
    ExpectNear("new Y", fit.numbers.newY, iy, k.tolerance * size);
    ExpectNear("angle", fit.numbers.angleDeg, k.numbers.angleDeg, k.tolerance);
    ExpectNear("scale X", fit.numbers.scaleX, k.numbers.scaleX, k.tolerance);
    ExpectNear("scale Y", fit.numbers.scaleY, k.numbers.scaleY, k.tolerance);
  }
}

// A shift alone is fitted as no turn at all and scales of 1, exactly, by either model:
// the search's last bits near no turn are not left as an angle of 1E-17 degrees.
TEST(FitSevenNumbers, AShiftAloneIsNoTurnExactly) {
  const std::vector<ControlPoint> points = {
      {0, 0, 1, 2, 1}, {10, 0, 11, 2, 2}, {0, 10, 1, 12, 3}, {10, 10, 11, 12, 4}, {3, 7, 4, 9, 5}};
  for (const FitModel model : {FitModel::kSimilarity, FitModel::kFull}) {
    const LeastSquaresFit fit = FitSevenNumbers(points, model);
    ASSERT_EQ(fit.failure, FitFailure::kNone);
    EXPECT_EQ(fit.numbers.angleDeg, 0);
    EXPECT_EQ(fit.numbers.scaleX, 1);
    EXPECT_EQ(fit.numbers.scaleY, 1);
  }
}

// The fit is the least squares: moving any of the three numbers sought a little either way
// from the fitted ones leaves larger squares, on seeded noisy points.
TEST(FitSevenNumbers, NoNearbyTransformationLeavesSmallerSquares) {
  std::mt19937_64 random(20270102);
  std::normal_distribution<double> noise(0, 0.05);
  for (const FitModel model : {FitModel::kSimilarity, FitModel::kFull}) {
    for (int set = 0; set < 20; ++set) {
      SCOPED_TRACE(std::to_string(set));
      const SevenNumbers truth{
          0, 0, 10, -5, -170.0 + 17 * set, 1.3, model == FitModel::kFull ? 0.6 : 1.3};
      Known k{"noisy", truth, {}, model, 0};
      std::uniform_real_distribution<double> place(-10, 10);
      for (int i = 0; i < 12; ++i) k.old.push_back({place(random), place(random)});
      std::vector<ControlPoint> points = Mapped(k);
      for (ControlPoint& p : points) {
        p.targetX += noise(random);
        p.targetY += noise(random);
      }
      const LeastSquaresFit fit = FitSevenNumbers(points, model);
      ASSERT_EQ(fit.failure, FitFailure::kNone);
      const auto squares = [&](const SevenNumbers& n) {
        long double sum = 0;
        for (const ControlPoint& p : points) {
          const auto [x, y] = Image(n, p.x, p.y);
          sum += (x - p.targetX) * (x - p.targetX) + (y - p.targetY) * (y - p.targetY);
        }
        return sum;
      };
      const long double best = squares(fit.numbers);
      for (const double step : {1e-6, -1e-6}) {
        SevenNumbers turned = fit.numbers, stretchedX = fit.numbers, stretchedY = fit.numbers;
        turned.angleDeg += step * 100;
        stretchedX.scaleX += step;
        stretchedY.scaleY += step;
        if (model == FitModel::kSimilarity) stretchedX.scaleY += step;
        EXPECT_GT(squares(turned), best);
        EXPECT_GT(squares(stretchedX), best);
        if (model == FitModel::kFull) {
          EXPECT_GT(squares(stretchedY), best);
        }
      }
      EXPECT_GT(fit.numbers.angleDeg, -180);
      EXPECT_LE(fit.numbers.angleDeg, 180);
    }
  }
}

struct DegenerateCase {
  const char* name;
  std::vector<ControlPoint> points;
  FitModel model;
  FitFailure failure;
};

// Points that cannot determine the model are refused, each for its reason.
TEST(FitSevenNumbers, PointsThatDetermineNoFitAreRefused) {
  const std::vector<DegenerateCase> cases = {
      {"NoPoint", {}, FitModel::kSimilarity, FitFailure::kTooFewPoints},
      {"OnePointForTheSimilarity",
       {{1, 2, 3, 4, 1}},
       FitModel::kSimilarity,
       FitFailure::kTooFewPoints},
      {"TwoPointsForTheFullForm",
       {{0, 0, 1, 1, 1}, {1, 0, 2, 1, 2}},
       FitModel::kFull,
       FitFailure::kTooFewPoints},
      {"TheSamePlace",
       {{0.1, 0.2, 1, 1, 1}, {0.1, 0.2, 2, 1, 2}, {0.1, 0.2, 5, 1, 3}},
       FitModel::kSimilarity,
       FitFailure::kOldPointsTheSame},
      {"TheSamePlaceFarOut",
       {{139.5468, 35.3232, 1, 1, 1}, {139.5468, 35.3232, 2, 1, 2}, {139.5468, 35.3232, 2, 5, 3}},
       FitModel::kFull,
       FitFailure::kOldPointsTheSame},
      {"TargetsTheSame",
       {{0, 0, 7, 7, 1}, {1, 0, 7, 7, 2}, {0, 1, 7, 7, 3}},
       FitModel::kFull,
       FitFailure::kNewPointsTheSame},
      {"OnOneLine",
       {{0, 0, 0, 0, 1}, {1, 1, 1, 2, 2}, {2, 2, 2, 4, 3}, {5, 5, 5, 10, 4}},
       FitModel::kFull,
       FitFailure::kOnOneLine},
      {"OnOneLineOfDecimals",
       {{139.5, 35.1, 0, 0, 1}, {139.6, 35.2, 1, 1, 2}, {139.7, 35.3, 2, 3, 3}},
       FitModel::kFull,
       FitFailure::kOnOneLine},
      {"MirroredAcross",
       {{0, 0, 0, 0, 1}, {1, 0, 1, 0, 2}, {0, 1, 0, -1, 3}, {1, 1, 1, -1, 4}},
       FitModel::kFull,
       FitFailure::kNoPositiveScales},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitSevenNumbers(c.points, c.model).failure, c.failure);
  }
}

// What is refused for one model may be fitted by the other: points on one line determine a
// similarity, and points mirrored in both axes are a half turn.
TEST(FitSevenNumbers, OneLineIsASimilarityAndTwoMirrorsAHalfTurn) {
  const std::vector<ControlPoint> line = {{0, 0, 0, 0, 1}, {1, 1, 2, 2, 2}, {2, 2, 4, 4, 3}};
  const LeastSquaresFit similarity = FitSevenNumbers(line, FitModel::kSimilarity);
  ASSERT_EQ(similarity.failure, FitFailure::kNone);
  EXPECT_NEAR(similarity.numbers.scaleX, 2, 1e-15);
  EXPECT_NEAR(similarity.numbers.angleDeg, 0, 1e-13);
  const std::vector<ControlPoint> turned = {
      {0, 0, 0, 0, 1}, {1, 0, -2, 0, 2}, {0, 1, 0, -3, 3}, {1, 1, -2, -3, 4}};
  const LeastSquaresFit full = FitSevenNumbers(turned, FitModel::kFull);
  ASSERT_EQ(full.failure, FitFailure::kNone);
  EXPECT_NEAR(std::fabs(full.numbers.angleDeg), 180, 1e-7);  // the conversion's half turn
  EXPECT_NEAR(full.numbers.scaleX, 2, 1e-12);
  EXPECT_NEAR(full.numbers.scaleY, 3, 1e-12);
}

}  // namespace
}  // namespace geoshift
