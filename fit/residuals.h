#ifndef GEOSHIFT_FIT_RESIDUALS_H_
#define GEOSHIFT_FIT_RESIDUALS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "conversion/transform.h"
#include "fit/control_points.h"
#include "fit/least_squares.h"

namespace geoshift {

// One control point after the fit: where it was, where it was to go, where the conversion
// puts it, and what it misses by (the target less the fitted position, and the distance).
struct FittedPoint {
  ControlPoint point;
  double fittedX = 0;
  double fittedY = 0;
  double dx = 0;
  double dy = 0;
  double length = 0;
};

// Every point's residual, their root mean square and the point with the largest.
struct Residuals {
  std::vector<FittedPoint> points;
  double rms = 0;
  size_t largest = 0;  // index into points
};

// The transformation as the run fills it from the seven answers: each scale above 0 as it
// is, the sine and cosine from the conversion's own SineOfAngle and CosineOfAngle, the pure
// shift decided as the run decides it.
TransformParams RunTransform(const SevenNumbers& numbers);

// Where the conversion puts each control point under the transformation, with its own
// arithmetic (dx and dy stored, then MappedXValue and MappedYValue rounded once), and what
// each misses by. Nothing when a mapped position leaves the double range (the conversion
// would stop with error 6 there).
std::optional<Residuals> ResidualsOf(std::span<const ControlPoint> points,
                                     const TransformParams& transform);

}  // namespace geoshift

#endif  // GEOSHIFT_FIT_RESIDUALS_H_
