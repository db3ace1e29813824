#ifndef GEOSHIFT_FIT_LEAST_SQUARES_H_
#define GEOSHIFT_FIT_LEAST_SQUARES_H_

#include <cstddef>
#include <span>

#include "fit/control_points.h"

namespace geoshift {

// The transformation that geoshift applies, as its seven answers: x' = newX + scaleX *
// ((x - oldX) cos a - (y - oldY) sin a), y' = newY + scaleY * ((x - oldX) sin a + (y - oldY)
// cos a), with a the angle in degrees as the conversion turns it into radians (its own
// constant for pi, see conversion/transform.h).
struct SevenNumbers {
  double oldX = 0;
  double oldY = 0;
  double newX = 0;
  double newY = 0;
  double angleDeg = 0;
  double scaleX = 1;
  double scaleY = 1;
};

// What is fitted: one scale for both axes (a similarity: a shift, a turn and one
// stretch), or a scale for each (the full form of the transformation).
enum class FitModel { kSimilarity, kFull };

// The fewest control points that determine the model: 2 for the similarity, 3 for the full
// form.
size_t LeastControlPoints(FitModel model);

enum class FitFailure {
  kNone,
  kTooFewPoints,      // fewer than LeastControlPoints
  kOldPointsTheSame,  // every old position is the same place
  kNewPointsTheSame,  // every target is the same place: the scale would be 0
  kOnOneLine,         // full form: the old positions lie on one line
  kNoPositiveScales,  // the best fit needs a mirror or a scale of 0
};

// The least-squares fit: the seven numbers, or why there are none. With kNoPositiveScales,
// scaleX and scaleY hold the scales the best fit would need (one of them 0 or below).
struct LeastSquaresFit {
  FitFailure failure = FitFailure::kNone;
  SevenNumbers numbers;
};

// Fits the transformation to the control points by least squares: the sum over the points
// of the squared distance between each target and where the transformation puts the old
// position is the least it can be. The old reference point is the old positions' centroid
// and the new one the targets' centroid (the least-squares shift puts the one onto the
// other), so only the angle and the scales are sought:
// - the similarity in closed form: with u, v the old positions and p, q the targets less
//   their centroids, s cos a = sum(u p + v q) / sum(u^2 + v^2) and s sin a = sum(u q - v p) /
//   sum(u^2 + v^2);
// - the full form, where for a fixed angle each scale is a one-number linear fit, by a
//   search of the angle alone: the angles where the derivative of the squares the two
//   scales leave changes sign are bracketed over the half turn (evenly, and densely where
//   the old positions' spread makes the squares change fast), each bracket halved to the
//   last bit in 80-bit arithmetic, and the best taken; a half turn more makes both scales
//   change sign, so the one with both above 0 is chosen.
// The angle is given in degrees such that the conversion's radians are the fitted angle,
// within (-180, 180].
LeastSquaresFit FitSevenNumbers(std::span<const ControlPoint> points, FitModel model);

}  // namespace geoshift

#endif  // GEOSHIFT_FIT_LEAST_SQUARES_H_
