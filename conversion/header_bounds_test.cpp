#include "conversion/header_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error_numbers.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "testing/raised_by.h"

namespace geoshift {
namespace {

class HeaderBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    SetWorkingFloatMode();
  }

  static TransformParams Params(double oldX, double oldY, double newX, double newY, double angle,
                                double scaleX, double scaleY) {
    TransformParams t{oldX, oldY, newX, newY, angle, scaleX, scaleY};
    t.sinA = SineOfAngle(angle);
    t.cosA = CosineOfAngle(angle);
    return t;
  }
  static TransformParams Identity() { return Params(0, 0, 0, 0, 0, 1, 1); }
};

constexpr const char* kProjectedLine =
    "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000 Bounds "
    "(-7845061.1011, -15524202.1641) (8645061.1011, 4470074.53373)";

// Each header line that declares Bounds, the numbers read from it, and the line with the
// Bounds the identity transformation gives them: the four numbers in the coordinates' own
// form, every other byte as it was.
TEST_F(HeaderBoundsTest, ReadsTheClauseOfACoordSysLineAndRewritesOnlyItsNumbers) {
  struct Case {
    const char* line;
    std::array<double, 4> values;
    const char* rewritten;
  };
  const Case cases[] = {
      {kProjectedLine,
       {-7845061.1011, -15524202.1641, 8645061.1011, 4470074.53373},
       // Too wide for the picture: the general form gives each number back as it was.
       kProjectedLine},
      {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)",
       {0, 0, 1000, 1000},
       "CoordSys NonEarth Units \"m\" Bounds (0.0000000, 0.0000000) (1000.0000000, 1000.0000000)"},
      {"coordsys nonearth units \"m\" bounds (1,2) (3,4)",
       {1, 2, 3, 4},
       "coordsys nonearth units \"m\" bounds (1.0000000,2.0000000) (3.0000000,4.0000000)"},
      {"    COORDSYS NonEarth Units \"m\" BOUNDS(1,2)(3,4) Rest",
       {1, 2, 3, 4},
       "    COORDSYS NonEarth Units \"m\" BOUNDS(1.0000000,2.0000000)(3.0000000,4.0000000) Rest"},
      {"CoordSys NonEarth Units \"m\" Bounds  (  -1.5  ,  2.25 )  ( 3 ,4 )  ",
       {-1.5, 2.25, 3, 4},
       "CoordSys NonEarth Units \"m\" Bounds  (  -1.5000000  ,  2.2500000 )  ( 3.0000000 "
       ",4.0000000 "
       ")  "},
      {"CoordSys\tNonEarth Units \"m\"\tBounds\t(\t1\t,\t2\t)\t(3,\t4)",
       {1, 2, 3, 4},
       "CoordSys\tNonEarth Units \"m\"\tBounds\t(\t1.0000000\t,\t2.0000000\t)\t(3.0000000,\t4."
       "0000000)"},
      {"CoordSys NonEarth Units \"m\" Bounds (-1.5E+06, -2e3) (1D2, 4.5e-1)",
       {-1.5e6, -2e3, 100, 0.45},
       "CoordSys NonEarth Units \"m\" Bounds (-1500000, -2000) (100.0000000, 0.4500000)"},
      {"CoordSys NonEarth Units \"m\" Bounds (+0.5, 1e20) (12345.678, 1E+300)",
       {0.5, 1e20, 12345.678, 1e300},
       "CoordSys NonEarth Units \"m\" Bounds (0.5000000, 1E+020) (12345.678, 1E+300)"},
      // A word Bounds inside quotes is not the clause; the one after them is.
      {"CoordSys NonEarth Units \"Bounds (9, 9) (9, 9)\" Bounds (1, 2) (3, 4)",
       {1, 2, 3, 4},
       "CoordSys NonEarth Units \"Bounds (9, 9) (9, 9)\" Bounds (1.0000000, 2.0000000) (3.0000000, "
       "4.0000000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<BoundsClause> clause = FindBoundsClause(c.line);
    ASSERT_TRUE(clause.has_value());
    EXPECT_EQ(clause->values, c.values);
    EXPECT_EQ(WithBoundsOf(c.line, *clause, MovedBoxOf(*clause, Identity())), c.rewritten);
  }
}

// Lines that declare no Bounds that can be read as four numbers: left as they are.
TEST_F(HeaderBoundsTest, LinesWithoutAClauseOfFourNumbersHaveNone) {
  const char* const lines[] = {
      "CoordSys NonEarth Units \"m\"",
      "CoordSys Earth Projection 1, 0",
      "Columns 1 Bounds (0, 0) (1, 1)",             // not a CoordSys line
      "CoordSystem NonEarth Bounds (0, 0) (1, 1)",  // another first word
      "CoordSys NonEarth Units \"m\" Bounds (0, 0)",
      "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000",
      "CoordSys NonEarth Units \"m\" Bounds (0 0) (1 1)",
      "CoordSys NonEarth Units \"m\" Bounds (0, , 0) (1, 1)",
      "CoordSys NonEarth Units \"m\" Bounds (a, 0) (1, 1)",
      "CoordSys NonEarth Units \"m\" Bounds (12abc, 0) (1, 1)",
      "CoordSys NonEarth Units \"m\" Bounds (1e400, 0) (1, 1)",  // beyond the double range
      "CoordSys NonEarth Units \"m\" Bounds (-1D999, 0) (1, 1)",
      "CoordSys NonEarth Units \"m\" Bounds (&H10, 0) (1, 1)",
      "CoordSys NonEarth Units \"m\" Bounds 0, 0, 1, 1",
      "CoordSys NonEarth Units \"m\" Bounds",
      "CoordSys NonEarth Units \"m\" XBounds (0, 0) (1, 1)",
      "CoordSys NonEarth Units \"m\" BoundsX (0, 0) (1, 1)",
      "CoordSys NonEarth Units \"m Bounds (0, 0) (1, 1)",  // inside a quote never closed
      "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1, 1)(2, 2)x",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::optional<BoundsClause> clause = FindBoundsClause(line);
    if (std::string_view(line).ends_with("x")) {
      // What follows the clause is the line's own: the clause is read all the same.
      ASSERT_TRUE(clause.has_value());
      continue;
    }
    EXPECT_FALSE(clause.has_value());
  }
  // Nothing read raised an error or left a flag for a later check.
  EXPECT_EQ(RaisedFloatFlags(), 0u);
}

TEST_F(HeaderBoundsTest, TheMovedBoxHoldsTheFourMovedCorners) {
  const BoundsClause clause = *FindBoundsClause("CoordSys NonEarth Bounds (0, 0) (1000, 500)");
  // A quarter turn about the origin, x doubled, then moved to (10, 20): the corners go to
  // about (10, 20), (10, 1020), (-990, 1020) and (-990, 20), off by the cosine of the rounded
  // pi (about -2.05e-10) times 1000 or 500, and doubled along x.
  const std::array<double, 4> box = MovedBoxOf(clause, Params(0, 0, 10, 20, 90, 2, 1));
  EXPECT_EQ(WithBoundsOf("CoordSys NonEarth Bounds (0, 0) (1000, 500)", clause, box),
            "CoordSys NonEarth Bounds (-990.0000004, 19.9999999) (10.0000000, 1020.0000000)");
  EXPECT_NEAR(box[0], -990.00000041, 1e-8);
  EXPECT_NEAR(box[1], 19.9999998975, 1e-9);
  EXPECT_EQ(box[2], 10);
  EXPECT_EQ(box[3], 1020);
  // The corners named the other way round give the same box.
  const BoundsClause reversed = *FindBoundsClause("CoordSys NonEarth Bounds (1000, 500) (0, 0)");
  EXPECT_EQ(MovedBoxOf(reversed, Params(0, 0, 10, 20, 90, 2, 1)), box);
}

TEST_F(HeaderBoundsTest, ACornerMovedBeyondTheDoubleRangeIsAnOverflowAtTheStatement) {
  const BoundsClause clause = *FindBoundsClause("CoordSys NonEarth Bounds (0, 0) (1E300, 1)");
  SetStatementNumber(64);
  const UnhandledRunError e = RaisedBy([&] { MovedBoxOf(clause, Params(0, 0, 0, 0, 0, 1e10, 1)); });
  EXPECT_EQ(e.error, kOverflow);
  EXPECT_EQ(e.location, MakeLocation(0xE0, 3));
  EXPECT_EQ(e.statementNumber, 64);
}

TEST_F(HeaderBoundsTest, CoordinateTextIsThePictureWithoutItsPadding) {
  EXPECT_EQ(CoordinateText(0), "0.0000000");
  EXPECT_EQ(CoordinateText(139.76712345), "139.7671235");
  EXPECT_EQ(CoordinateText(-0.00000001), "-0.0000000");
  // Rounded to seven decimals it would need five digits: the general form.
  EXPECT_EQ(CoordinateText(9999.99999999), "9999.99999999");
  EXPECT_EQ(CoordinateText(-1000), "-1000");
  EXPECT_EQ(CoordinateText(-15524202.1641), "-15524202.1641");
  EXPECT_EQ(CoordinateText(4470074.53373), "4470074.53373");
  EXPECT_EQ(CoordinateText(1e20), "1E+020");
}

TEST_F(HeaderBoundsTest, TheDeclaredBoxIsUprightAndShownAsTheHeaderWritesIt) {
  const char* line = "coordsys nonearth bounds ( 1000 ,-5e1)(0,  500.50 )";
  const DeclaredBounds bounds = DeclaredBoundsOf(line, *FindBoundsClause(line));
  EXPECT_TRUE(bounds.declared);
  EXPECT_EQ(bounds.minX, 0);
  EXPECT_EQ(bounds.minY, -50);
  EXPECT_EQ(bounds.maxX, 1000);
  EXPECT_EQ(bounds.maxY, 500.5);
  EXPECT_EQ(bounds.shown, "Bounds (1000, -5e1) (0, 500.50)");
}

}  // namespace
}  // namespace geoshift
