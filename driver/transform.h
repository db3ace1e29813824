#ifndef GEOSHIFT_DRIVER_TRANSFORM_H_
#define GEOSHIFT_DRIVER_TRANSFORM_H_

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

// x' := ((dx * cosA) - (dy * sinA)) * scaleX + newX, as one formula, stored.
double MappedX(const TransformParams& t, double dx, double dy);
// y' := ((dy * cosA) + (dx * sinA)) * scaleY + newY, as one formula, stored.
double MappedY(const TransformParams& t, double dx, double dy);

struct MappedPoint {
  double x;
  double y;
};
// The four steps for one point: dx, dy, x', y', each stored and checked.
MappedPoint mapPoint(const TransformParams& t, double x, double y);

}  // namespace geoshift

#endif  // GEOSHIFT_DRIVER_TRANSFORM_H_
