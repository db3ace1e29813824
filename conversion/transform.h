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
};

// sin((PI_10 * angleDeg) / 180) and cos(...), each evaluated in working precision and
// stored as a double (statements 42 and 43).
double SineOfAngle(double angleDeg);
double CosineOfAngle(double angleDeg);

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
// x' and y' stored. Inline, as every point line maps its point: called, the two cost as
// much again in the call, the spilled operands and the reloaded parameters as in their
// arithmetic.
inline double MappedX(const TransformParams& t, double dx, double dy) {
  return StoreDouble(MappedXValue(t, dx, dy));
}
inline double MappedY(const TransformParams& t, double dx, double dy) {
  return StoreDouble(MappedYValue(t, dx, dy));
}

struct MappedPoint {
  double x;
  double y;
};
// The four steps for one point: dx, dy, x', y', each stored and checked.
MappedPoint mapPoint(const TransformParams& t, double x, double y);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_TRANSFORM_H_
