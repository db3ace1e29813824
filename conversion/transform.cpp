#include "conversion/transform.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/float_status.h"

namespace geoshift {
namespace {

// The degree-to-radian constant is the double nearest 3.141592654, not pi: it exceeds pi
// by about 4.1e-10, which shows in every turned coordinate (90 degrees leaves a cosine of
// about -2.05e-10), and the output depends on exactly this value.
constexpr double kPi10 = std::bit_cast<double>(uint64_t{0x400921FB54524550});  // PI_10
constexpr double kDegreesPerHalfTurn = 180.0;

// The product first, then the quotient, both in working precision.
long double RadianAngle(double angleDeg) {
  return (static_cast<long double>(kPi10) * angleDeg) / kDegreesPerHalfTurn;
}

}  // namespace

// sinl and cosl of the unreduced 80-bit angle: the raw x87 fsin and fcos reduce with a
// 66-bit pi and lose the last bits near multiples of pi/2, where the turned coordinates
// are most sensitive.
// See docs/behaviour.md, "The sine and cosine are the C library's".
double SineOfAngle(double angleDeg) { return StoreDouble(sinl(RadianAngle(angleDeg))); }

double CosineOfAngle(double angleDeg) { return StoreDouble(cosl(RadianAngle(angleDeg))); }

long double DegreesOfRadians(long double radians) {
  return (radians * kDegreesPerHalfTurn) / kPi10;
}

namespace {
bool IsNegativeZero(double value) { return value == 0 && std::signbit(value); }
}  // namespace

bool IsPureShift(const TransformParams& t) {
  return t.sinA == 0 && t.cosA == 1 && t.scaleX == 1 && t.scaleY == 1 && !IsNegativeZero(t.newX) &&
         !IsNegativeZero(t.newY);
}

}  // namespace geoshift
