#ifndef GEOSHIFT_CONVERSION_TRANSFORM_H_
#define GEOSHIFT_CONVERSION_TRANSFORM_H_

#include "core/float_status.h"

namespace geoshift {

// The plane transformation of the run: the seven answers and the derived sine and cosine.
struct TransformParams {
  double oldX = 0;
  double oldY = 0;
  double newX = 0;
  double newY = 0;
  double angleDeg = 0;
  double scaleX = 0;
  double scaleY = 0;
  double sinA = 0;
  double cosA = 0;
  // Whether the mapped values may be taken as the shift alone (see IsPureShift); set with
  // the sine and cosine, false (the full formula) until then.
  bool pureShift = false;
};

// sin((PI_10 * angleDeg) / 180) and cos(...), each evaluated in working precision and
// stored as a double (statements 42 and 43).
double SineOfAngle(double angleDeg);
double CosineOfAngle(double angleDeg);

// The angle in degrees whose radians, as SineOfAngle and CosineOfAngle make them with their
// own constant for pi, are the given radians: radians * 180 / PI_10, in working precision.
// What an angle found in radians is to be typed as, so that the conversion turns by it.
long double DegreesOfRadians(long double radians);

// Whether the transformation is a pure shift, whose mapped values are dx + newX and
// dy + newY exactly as the full formula gives them: a sine of 0 (of either sign), a cosine
// and both scales of 1, and no new reference coordinate that is a negative zero. For finite
// dx and dy the products by 1 and by 0 and the subtraction of the zero product are then
// exact in working precision and raise no flag, so only the final sum rounds, as it does in
// the full formula; the one value that differs is the sign of a zero sum, and only where
// newX (newY) is -0: dx - (dy * sinA) is +0 for dx = -0 when the zero product is -0, and
// +0 + -0 stays +0 where -0 + -0 gives -0. A new reference coordinate of +0 or any other
// value absorbs the sign of a zero term.
bool IsPureShift(const TransformParams& t);

// x' := ((dx * cosA) - (dy * sinA)) * scaleX + newX, as one formula in working precision,
// before it is stored.
inline long double MappedXValue(const TransformParams& t, double dx, double dy) {
  const long double dxl = dx, dyl = dy;
  return ((dxl * t.cosA) - (dyl * t.sinA)) * t.scaleX + t.newX;
}
// y' := ((dy * cosA) + (dx * sinA)) * scaleY + newY, as one formula in working precision,
// before it is stored.
inline long double MappedYValue(const TransformParams& t, double dx, double dy) {
  const long double dxl = dx, dyl = dy;
  return ((dyl * t.cosA) + (dxl * t.sinA)) * t.scaleY + t.newY;
}
// The sums the two formulas come to for a pure shift (IsPureShift): equal to MappedXValue
// and MappedYValue bit for bit, with the same flags, wherever IsPureShift holds. The point
// line, the one step where the four products and the difference cost, chooses between the
// two once per point, outside its arithmetic (a test inside the formula costs the rotation
// more than the shift gains).
inline long double ShiftedXValue(const TransformParams& t, double dx) {
  return static_cast<long double>(dx) + t.newX;
}
inline long double ShiftedYValue(const TransformParams& t, double dy) {
  return static_cast<long double>(dy) + t.newY;
}
// x' and y' stored. Inline, as every point line maps its point: called, the two cost as
// much again in the call, the spilled operands and the reloaded parameters as in their
// arithmetic.
inline double MappedX(const TransformParams& t, double dx, double dy) {
  return StoreDouble(MappedXValue(t, dx, dy));
}
inline double MappedY(const TransformParams& t, double dx, double dy) {
  return StoreDouble(MappedYValue(t, dx, dy));
}

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_TRANSFORM_H_
