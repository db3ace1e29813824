#include "core/float_status.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "core/run_state.h"

namespace geoshift {
namespace {

class FloatStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    SetWorkingFloatMode();
  }
  void TearDown() override { SetWorkingFloatMode(); }

  // The error CheckFloatStatus raises for the flags set, or 0 when it raises none.
  static int CheckedError(LocationCode& location) {
    try {
      CheckFloatStatus();
    } catch (const UnhandledRunError& e) {
      location = e.location;
      return e.error;
    }
    return 0;
  }
};

TEST_F(FloatStatusTest, WorkingModeIsExtendedRoundToNearestWithNothingPending) {
  uint16_t controlWord = 0;
  const uint16_t other = 0x027F;  // 53-bit precision
  asm volatile("fldcw %0" : : "m"(other));
  std::feraiseexcept(FE_OVERFLOW);
  SetWorkingFloatMode();
  asm volatile("fnstcw %0" : "=m"(controlWord));
  EXPECT_EQ(controlWord, 0x037F);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

// The flags in their order of precedence; the ignored ones raise nothing.
TEST_F(FloatStatusTest, FlagsBecomeErrorsInOrderOfPrecedence) {
  const struct {
    int flags;
    int error;
    LocationCode location;
  } cases[] = {
      {FE_INVALID, 5, 0xE001},
      {FE_INVALID | FE_OVERFLOW, 5, 0xE001},
      {FE_DIVBYZERO | FE_OVERFLOW, 11, 0xE002},
      {FE_DIVBYZERO, 11, 0xE002},
      {FE_OVERFLOW | FE_INEXACT, 6, 0xE003},
      {FE_UNDERFLOW | FE_INEXACT, 0, 0},
  };
  for (const auto& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(c.flags);
    LocationCode location = 0;
    EXPECT_EQ(CheckedError(location), c.error) << "flags " << c.flags;
    EXPECT_EQ(location, c.location) << "flags " << c.flags;
    // Each check sees only what happened since the one before.
    EXPECT_EQ(CheckedError(location), 0) << "flags " << c.flags;
  }
}

TEST_F(FloatStatusTest, CheckReportsTheStatementNumber) {
  SetStatementNumber(191);
  volatile long double zero = 0;
  volatile long double invalid = zero / zero;
  (void)invalid;
  try {
    CheckFloatStatus();
    FAIL() << "0/0 raised nothing";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 5);
    EXPECT_EQ(e.statementNumber, 191);
  }
}

// A computed value beyond the double range must never become infinity: its store raises
// error 6. The midpoint between DBL_MAX and 2^1024 already rounds up to infinity.
TEST_F(FloatStatusTest, StoreBeyondTheDoubleRangeIsAnOverflow) {
  const long double justBelowMidpoint =
      std::nextafter(static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970), 0.0L);
  EXPECT_EQ(StoreDouble(justBelowMidpoint), DBL_MAX);
  EXPECT_EQ(StoreDouble(-1e-320L), -1e-320);  // an underflow is no error
  for (long double beyond :
       {static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970), 1e309L, -1e4000L}) {
    try {
      StoreDouble(beyond);
      ADD_FAILURE() << "no error for " << static_cast<double>(beyond);
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6);
      EXPECT_EQ(e.location, 0xE003);
    }
  }
}

// What one store gives: the stored double's bits, or the error and location it raised.
struct StoreOutcome {
  uint64_t bits = 0;
  std::optional<uint16_t> error;
  LocationCode location = 0;
  bool operator==(const StoreOutcome&) const = default;
};

// The value as the compiler cannot know it, so that each store rounds it afresh (the same
// rounding is otherwise done once for both stores, before the flags are cleared between).
long double Unknown(long double value) {
  asm volatile("" : "+m"(value));
  return value;
}

template <typename Store>
StoreOutcome Outcome(Store store) {
  StoreOutcome outcome;
  try {
    const double stored = store();
    std::memcpy(&outcome.bits, &stored, sizeof stored);
  } catch (const UnhandledRunError& e) {
    outcome.error = e.error;
    outcome.location = e.location;
  }
  return outcome;
}

// What the C library sees of the same rounding: the double, or the overflow it raised
// (the only checked flag the store of a finite value can raise), as the error a store
// reports for it.
StoreOutcome ByTheLibrary(long double value) {
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double stored = static_cast<double>(Unknown(value));
  StoreOutcome outcome;
  if (std::fetestexcept(FE_OVERFLOW) != 0) {
    outcome.error = 6;
    outcome.location = 0xE003;
  } else {
    const double bits = stored;
    std::memcpy(&outcome.bits, &bits, sizeof bits);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  return outcome;
}

// Every form of the store rounds, checks and raises as the C library reads the rounding:
// seeded values over the whole extended range, both signs, with the double's overflow
// edge, its subnormals and values that round at a tie among them.
TEST_F(FloatStatusTest, EveryStoreRoundsAndRaisesAsTheLibrarySees) {
  std::mt19937_64 random(20261218);
  std::vector<long double> values = {
      0.0L,
      -0.0L,
      1.5L,
      1.0L / 3,
      -1e-320L,
      0x1p-1075L,
      static_cast<long double>(DBL_MAX),
      static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970),
      std::nextafter(static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970), 0.0L),
      1e309L,
      -1e4000L};
  for (int i = 0; i < 20000; ++i) {
    // A 64-bit significand with its top bit set, at an exponent around the double's range.
    const uint64_t significand = random() | (uint64_t{1} << 63);
    const int exponent = static_cast<int>(random() % 2400) - 1200 - 63;
    const long double value = std::ldexp(static_cast<long double>(significand), exponent);
    values.push_back(random() % 2 == 0 ? value : -value);
  }
  for (const long double value : values) {
    SetWorkingFloatMode();
    const StoreOutcome want = ByTheLibrary(value);
    SetWorkingFloatMode();
    ASSERT_EQ(Outcome([value] { return StoreDouble(Unknown(value)); }), want)
        << static_cast<double>(value);
    double variable = 0;
    // The variable is not the result when the store fails.
    auto intoVariable = [&variable, value](auto store) {
      SetWorkingFloatMode();
      StoreOutcome got = Outcome([&] {
        store(variable, Unknown(value));
        return variable;
      });
      if (got.error) got.bits = 0;
      return got;
    };
    ASSERT_EQ(intoVariable(StoreDoubleTo), want) << static_cast<double>(value);
    // With no flag pending before it, the store that reads the status only for a value
    // that is not finite gives the same.
    ASSERT_EQ(intoVariable(StoreFiniteArithmeticTo), want) << static_cast<double>(value);
  }
}

}  // namespace
}  // namespace geoshift
