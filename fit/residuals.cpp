#include "fit/residuals.h"

#include <cmath>

#include "core/float_status.h"

namespace geoshift {

TransformParams RunTransform(const SevenNumbers& numbers) {
  // The sine and cosine are stored with the run's check, which any flag left by the
  // arithmetic before would trip; none of theirs can be raised by a finite angle.
  SetWorkingFloatMode();
  TransformParams t;
  t.oldX = numbers.oldX;
  t.oldY = numbers.oldY;
  t.newX = numbers.newX;
  t.newY = numbers.newY;
  t.angleDeg = numbers.angleDeg;
  t.scaleX = numbers.scaleX;
  t.scaleY = numbers.scaleY;
  t.sinA = SineOfAngle(t.angleDeg);
  t.cosA = CosineOfAngle(t.angleDeg);
  t.pureShift = IsPureShift(t);
  return t;
}

// See docs/behaviour.md, "The seven numbers fitted to control points".
std::optional<Residuals> ResidualsOf(std::span<const ControlPoint> points,
                                     const TransformParams& transform) {
  Residuals residuals;
  long double squares = 0;
  for (const ControlPoint& point : points) {
    // A point line's steps, each stored as a double, without the run's error on an overflow
    // (outside a run it is the fit that cannot be used).
    const double dx = static_cast<double>(static_cast<long double>(point.x) - transform.oldX);
    const double dy = static_cast<double>(static_cast<long double>(point.y) - transform.oldY);
    FittedPoint fitted{point};
    fitted.fittedX = static_cast<double>(MappedXValue(transform, dx, dy));
    fitted.fittedY = static_cast<double>(MappedYValue(transform, dx, dy));
    if (!std::isfinite(fitted.fittedX) || !std::isfinite(fitted.fittedY)) {
      SetWorkingFloatMode();  // no flag of an overflow may reach a run
      return std::nullopt;
    }
    fitted.dx = point.targetX - fitted.fittedX;
    fitted.dy = point.targetY - fitted.fittedY;
    fitted.length = std::hypot(fitted.dx, fitted.dy);
    squares += static_cast<long double>(fitted.length) * fitted.length;
    if (!residuals.points.empty() && fitted.length > residuals.points[residuals.largest].length) {
      residuals.largest = residuals.points.size();
    }
    residuals.points.push_back(fitted);
  }
  residuals.rms = static_cast<double>(sqrtl(squares / static_cast<long double>(points.size())));
  // The fit's arithmetic is done: no flag it left may reach a run.
  SetWorkingFloatMode();
  return residuals;
}

}  // namespace geoshift
