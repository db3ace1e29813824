#include "conversion/transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/float_status.h"
#include "core/run_state.h"

namespace geoshift {
namespace {

std::string Hex(double value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, std::bit_cast<uint64_t>(value));
  return text;
}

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

TEST_F(TransformTest, IdentityGivesBackEveryPointExactly) {
  const TransformParams t = Params(0);
  for (double v : {139.7671234567, -35.099998474121094, 1e-300, 4e-320}) {
    const MappedPoint p = mapPoint(t, v, -v);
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
  const MappedPoint p = mapPoint(t, 1139.5, 35.25);
  EXPECT_NEAR(p.x, 10 - 2.0510342851533115e-7, 1e-15);
  EXPECT_EQ(p.y, 1020);

  const TransformParams stretched = Params(90, 2, 1);
  const MappedPoint q = mapPoint(stretched, 1, 0);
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
    mapPoint(t, 10, 0);
    FAIL() << "no overflow";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 6);
    EXPECT_EQ(e.location, 0xE003);
    EXPECT_EQ(e.statementNumber, 88);
  }
  t = Params(0);
  t.oldX = -DBL_MAX;
  EXPECT_THROW(mapPoint(t, DBL_MAX, 0), UnhandledRunError);  // dx itself overflows
}

}  // namespace
}  // namespace geoshift
