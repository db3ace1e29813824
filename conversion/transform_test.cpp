#include "conversion/transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/float_status.h"
#include "core/run_state.h"
#include "testing/double_bits.h"

namespace geoshift {
namespace {

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    SetWorkingFloatMode();
  }

  static TransformParams Params(double angle, double scaleX = 1, double scaleY = 1) {
    TransformParams t;
    t.angleDeg = angle;
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    t.sinA = SineOfAngle(angle);
    t.cosA = CosineOfAngle(angle);
    return t;
  }
};

// The references are the correctly rounded sine and cosine of (PI_10 * a) / 180 rounded to
// 64 bits, computed apart with 300-bit arithmetic. PI_10 exceeds pi by about 4.1e-10, so the
// quarter turns leave small non-zero values.
TEST_F(TransformTest, SineAndCosineOfTheRadianAngleWithTheConstantThatIsNotPi) {
  const struct {
    double angle;
    uint64_t sine;
    uint64_t cosine;
  } cases[] = {
      {0, 0x0000000000000000, 0x3FF0000000000000},
      {90, 0x3FF0000000000000, 0xBDEC306F72CECE67},   // cos about -2.051e-10
      {180, 0xBDFC306F72CECE67, 0xBFF0000000000000},  // sin about -4.102e-10
      {360, 0x3E0C306F72CECE67, 0x3FF0000000000000},  // sin about 8.204e-10
      {-90, 0xBFF0000000000000, 0xBDEC306F72CECE67},
      {30, 0x3FE0000000082335, 0x3FEBB67AE85399ED},  // 0.50000000006, 0.86602540375
      {45, 0x3FE6A09E66893332, 0x3FE6A09E66754467},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(SineOfAngle(c.angle)), Hex(std::bit_cast<double>(c.sine))) << c.angle;
    EXPECT_EQ(Hex(CosineOfAngle(c.angle)), Hex(std::bit_cast<double>(c.cosine))) << c.angle;
  }
}

// An angle found in radians is typed in degrees so that the conversion's own radians (with
// PI_10, not pi) are that angle: half a turn is a little less than 180 degrees, and the
// degrees of an angle's radians are the angle.
TEST_F(TransformTest, DegreesOfRadiansUndoTheConversionsRadians) {
  EXPECT_LT(DegreesOfRadians(3.14159265358979323846L), 180.0L);
  EXPECT_NEAR(static_cast<double>(180.0L - DegreesOfRadians(3.14159265358979323846L)),
              180.0 * 4.1e-10 / 3.14159265, 1e-10);
  for (const double angle : {0.0, 30.0, -45.5, 90.0, 179.9, -180.0, 1e-9, 720.25}) {
    const long double radians =
        (static_cast<long double>(std::bit_cast<double>(uint64_t{0x400921FB54524550})) * angle) /
        180.0;
    EXPECT_EQ(static_cast<double>(DegreesOfRadians(radians)), angle);
  }
}

// The four steps a handler takes for one point: dx, dy, x', y', each stored and checked.
struct MappedPoint {
  double x;
  double y;
};
MappedPoint MapPoint(const TransformParams& t, double x, double y) {
  const double dx = StoreDouble(static_cast<long double>(x) - t.oldX);
  const double dy = StoreDouble(static_cast<long double>(y) - t.oldY);
  return MappedPoint{MappedX(t, dx, dy), MappedY(t, dx, dy)};
}

TEST_F(TransformTest, IdentityGivesBackEveryPointExactly) {
  const TransformParams t = Params(0);
  for (double v : {139.7671234567, -35.099998474121094, 1e-300, 4e-320}) {
    const MappedPoint p = MapPoint(t, v, -v);
    EXPECT_EQ(Hex(p.x), Hex(v));
    EXPECT_EQ(Hex(p.y), Hex(-v));
  }
}

// A quarter turn of (oldX + 1000, oldY): the cosine that is not 0 shows in the seventh
// decimal; the scales stretch along the output axes after the turn.
TEST_F(TransformTest, TurnThenStretchAlongTheOutputAxes) {
  TransformParams t = Params(90);
  t.oldX = 139.5;
  t.oldY = 35.25;
  t.newX = 10;
  t.newY = 20;
  const MappedPoint p = MapPoint(t, 1139.5, 35.25);
  EXPECT_NEAR(p.x, 10 - 2.0510342851533115e-7, 1e-15);
  EXPECT_EQ(p.y, 1020);

  const TransformParams stretched = Params(90, 2, 1);
  const MappedPoint q = MapPoint(stretched, 1, 0);
  EXPECT_NEAR(q.x, 0, 1e-9);
  EXPECT_EQ(q.y, 1);  // (0, 1), not (0, 2)
}

// Each formula is evaluated in working precision and rounded once: (dx*cos - dy*sin) in
// double arithmetic would round three times and lose the small product here.
TEST_F(TransformTest, FormulasRoundOnlyTheStoredValue) {
  TransformParams t;
  t.cosA = 1;
  t.sinA = 0x1p-60;
  t.scaleX = t.scaleY = 1;
  const double dx = 1, dy = -1;
  // x': (1 + 2^-60) + 2^-53 lies above the midpoint of 1 and 1 + 2^-52; rounded at every
  // step it would be 1 + 2^-53, a tie that goes down to 1.
  t.newX = 0x1p-53;
  EXPECT_EQ(Hex(MappedX(t, dx, dy)), Hex(1 + 0x1p-52));
  // y': (-1 + 2^-60) + 2^-54 lies below the midpoint of -1 and -(1 - 2^-53).
  t.newY = 0x1p-54;
  EXPECT_EQ(Hex(MappedY(t, dx, dy)), Hex(-(1 - 0x1p-53)));
}

TEST_F(TransformTest, AResultBeyondTheDoubleRangeIsErrorSixAtItsStatement) {
  TransformParams t = Params(0, DBL_MAX, 1);
  SetStatementNumber(88);
  try {
    MapPoint(t, 10, 0);
    FAIL() << "no overflow";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 6);
    EXPECT_EQ(e.location, 0xE003);
    EXPECT_EQ(e.statementNumber, 88);
  }
  t = Params(0);
  t.oldX = -DBL_MAX;
  EXPECT_THROW(MapPoint(t, DBL_MAX, 0), UnhandledRunError);  // dx itself overflows
}

// The 80-bit value as its ten bytes, so that a zero's sign and every significand bit count.
std::string Bytes80(long double value) {
  unsigned char bytes[10];
  std::memcpy(bytes, &value, sizeof bytes);
  std::string text;
  char hex[4];
  for (int i = 9; i >= 0; --i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    text += hex;
  }
  return text;
}

// A mapped value and the checked flags its evaluation raised.
struct Evaluated {
  std::string value;
  unsigned flags;
};

template <typename Formula>
Evaluated Evaluate(Formula formula) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const long double value = formula();
  return {Bytes80(value), RaisedFloatFlags()};
}

// Doubles of every kind a point can bring: zeros of both signs, subnormals, ordinary values,
// values at the edge of the range, both signs of each, and random bit patterns.
class DoublePool {
 public:
  explicit DoublePool(uint32_t seed) : random_(seed) {}
  double Next() {
    static constexpr double kEdges[] = {
        0.0,     -0.0,     1.0,    -1.0,    DBL_MAX,     -DBL_MAX, DBL_MAX / 2, -DBL_MAX / 2,
        DBL_MIN, -DBL_MIN, 4e-320, -4e-320, 139.7671234, -35.6895, 0.0032,      -0.0032};
    const unsigned kind = random_() % 4;
    if (kind == 0) return kEdges[random_() % std::size(kEdges)];
    if (kind == 1) return random_() % 2 ? 0.0 : -0.0;  // zeros often, in every combination
    double value;
    do {
      value = std::bit_cast<double>((static_cast<uint64_t>(random_()) << 32) | random_());
    } while (!std::isfinite(value));
    if (kind == 2)
      value = std::ldexp(std::frexp(value, &exponent_), static_cast<int>(random_() % 40) - 20);
    return value;
  }

 private:
  std::mt19937 random_;
  int exponent_ = 0;
};

// IsPureShift: wherever it answers yes, the sums alone give the full formula's 80-bit
// values bit for bit (zero signs included) and raise the same checked flags, for points of
// every sign and size up to the edge of the range (where the store overflows in both).
TEST_F(TransformTest, PureShiftAgreesWithTheFullFormula) {
  DoublePool pool(17);
  int shifts = 0;
  for (int i = 0; i < 50000; ++i) {
    TransformParams t;
    t.sinA = pool.Next() == 0 ? 0.0 : -0.0;  // the sine of 0 or of a tiny negative angle
    t.cosA = 1;
    t.scaleX = t.scaleY = 1;
    t.newX = pool.Next();
    t.newY = pool.Next();
    const double dx = pool.Next(), dy = pool.Next();
    if (!IsPureShift(t)) continue;
    ++shifts;
    const Evaluated fullX = Evaluate([&] { return MappedXValue(t, dx, dy); });
    const Evaluated sumX = Evaluate([&] { return ShiftedXValue(t, dx); });
    const Evaluated fullY = Evaluate([&] { return MappedYValue(t, dx, dy); });
    const Evaluated sumY = Evaluate([&] { return ShiftedYValue(t, dy); });
    ASSERT_EQ(sumX.value, fullX.value)
        << Hex(dx) << " " << Hex(dy) << " " << Hex(t.newX) << " " << Hex(t.sinA);
    ASSERT_EQ(sumX.flags, fullX.flags) << Hex(dx) << " " << Hex(t.newX);
    ASSERT_EQ(sumY.value, fullY.value)
        << Hex(dx) << " " << Hex(dy) << " " << Hex(t.newY) << " " << Hex(t.sinA);
    ASSERT_EQ(sumY.flags, fullY.flags) << Hex(dy) << " " << Hex(t.newY);
    // The stored values, and the overflow of the store, follow from the same 80-bit value.
    const auto stored = [](auto mapX, auto mapY) {
      try {
        return Hex(StoreDouble(mapX())) + Hex(StoreDouble(mapY()));
      } catch (const UnhandledRunError& e) {
        return "error " + std::to_string(e.error);
      }
    };
    ASSERT_EQ(
        stored([&] { return ShiftedXValue(t, dx); }, [&] { return ShiftedYValue(t, dy); }),
        stored([&] { return MappedXValue(t, dx, dy); }, [&] { return MappedYValue(t, dx, dy); }));
  }
  EXPECT_GT(shifts, 25000);  // most draws are shifts: only a new coordinate of -0 declines
  std::feclearexcept(FE_ALL_EXCEPT);
}

// It declines every other transformation, and a new reference coordinate of -0, where the
// sum would give a zero the other sign.
TEST_F(TransformTest, PureShiftDeclinesEveryOtherTransformation) {
  const TransformParams shift = [] {
    TransformParams t;
    t.cosA = t.scaleX = t.scaleY = 1;
    t.newX = -0.0032;
    t.newY = 0.0032;
    return t;
  }();
  EXPECT_TRUE(IsPureShift(shift));
  const struct {
    const char* name;
    void (*change)(TransformParams&);
  } cases[] = {
      {"a tiny sine", [](TransformParams& t) { t.sinA = 4e-320; }},
      {"a cosine below 1", [](TransformParams& t) { t.cosA = std::nextafter(1.0, 0.0); }},
      {"a cosine of -1", [](TransformParams& t) { t.cosA = -1; }},
      {"scale X above 1", [](TransformParams& t) { t.scaleX = std::nextafter(1.0, 2.0); }},
      {"scale Y of 2", [](TransformParams& t) { t.scaleY = 2; }},
      {"new X of -0", [](TransformParams& t) { t.newX = -0.0; }},
      {"new Y of -0", [](TransformParams& t) { t.newY = -0.0; }},
  };
  for (const auto& c : cases) {
    TransformParams t = shift;
    c.change(t);
    EXPECT_FALSE(IsPureShift(t)) << c.name;
  }

  // Why -0 declines: dx = -0 less the product -1 * +0 = -0 is +0, and +0 + -0 is +0, where
  // the sum -0 + -0 alone would be -0.
  TransformParams t = shift;
  t.newX = -0.0;
  EXPECT_FALSE(std::signbit(MappedXValue(t, -0.0, -1)));
  EXPECT_TRUE(std::signbit(static_cast<long double>(-0.0) + t.newX));
}

// The run's record after statement 43: the README's shift maps by the sum, a turn does not.
TEST_F(TransformTest, TheRunDecidesThePureShiftWithTheSineAndCosine) {
  TransformParams t = Params(0);
  t.newX = -0.0032;
  t.newY = 0.0032;
  EXPECT_TRUE(IsPureShift(t));
  EXPECT_FALSE(IsPureShift(Params(30)));
  EXPECT_FALSE(IsPureShift(Params(360)));  // a full turn leaves a sine of about 8.2e-10
  EXPECT_FALSE(IsPureShift(Params(0, 2, 1)));
}

}  // namespace
}  // namespace geoshift
