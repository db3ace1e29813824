/*
 * Checks the field cutter, the rounding of counts and the counted loop by their results and by the
 * state they leave behind. The cutter changes the string it is given, so its tests look at both
 * the returned field and the remainder. Overflow is observed as an UnhandledRunError, which
 * carries the error number and the statement reached.
 */
#include "driver/field_cutter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "driver/counted_loop.h"
#include "run/run_state.h"

namespace geoshift {
namespace {

struct CutCase {
  std::string before;
  std::string result;
  std::string after;
};

class FieldCutterCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(FieldCutterCases, CutsOneFieldAndLeavesTheRest) {
  const CutCase& c = GetParam();
  std::string s = c.before;
  EXPECT_EQ(DATA_KIRIDASHI(s), c.result);
  EXPECT_EQ(s, c.after);
}

// In the first case the blank found at index 6 makes the cut 7 bytes long, so "Region " is
// returned and the second blank stays in front of the 3. That blank is dropped only by the next
// call.
INSTANTIATE_TEST_SUITE_P(
    WorkedCases, FieldCutterCases,
    ::testing::Values(CutCase{"Region  3", "Region ", " 3"},  //
                      CutCase{" 3", "3", "3"},                //
                      CutCase{"12.5 3.75", "12.5 ", "3.75"},  //
                      CutCase{"3.75", "3.75", "3.75"},        //
                      CutCase{"   ", "", ""},                 // blanks stripped, nothing left
                      CutCase{" ", " ", " "},                 // a lone blank stays
                      CutCase{"", "", ""},                    //
                      CutCase{"1.5  2.5", "1.5 ", " 2.5"},    //
                      CutCase{"Text", "Text", "Text"},        //
                      CutCase{"Text ", "Text ", ""},          //
                      CutCase{"  Region  2", "Region ", " 2"},
                      // Double-byte characters are bytes like any other.
                      CutCase{"\x8d\xc0\x95\x57 x", "\x8d\xc0\x95\x57 ", "x"}));

// With no blank left the cutter returns the string without erasing it, so a caller cannot detect
// the end of a line by waiting for an empty remainder.
TEST(FieldCutter, ReturnsTheLastFieldAgainAndAgain) {
  std::string s = "1.5  2.5";
  EXPECT_EQ(DATA_KIRIDASHI(s), "1.5 ");
  EXPECT_EQ(DATA_KIRIDASHI(s), "2.5");
  EXPECT_EQ(s, "2.5");
  EXPECT_EQ(DATA_KIRIDASHI(s), "2.5");
  EXPECT_EQ(s, "2.5");
}

// The cutter sets statement numbers of its own from 251 on; leaving the routine must bring back
// 75, or a later error would be reported at the wrong statement.
TEST(FieldCutter, RestoresTheCallersStatementNumber) {
  SetStatementNumber(75);
  std::string s = "Point 1 2";
  DATA_KIRIDASHI(s);
  EXPECT_EQ(TheRunState().statementNumber, 75);
}

// A blank beyond 32767 bytes cannot be given as a 16-bit position.
TEST(FieldCutter, BlankBeyondSixteenBitsOverflowsAtItsPosition) {
  SetStatementNumber(75);
  std::string s = std::string(32767, 'x') + " y";
  try {
    DATA_KIRIDASHI(s);
    FAIL() << "no error";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 6);
    EXPECT_EQ(e.statementNumber, 271);  // the length, 32769, is checked first
  }
  // The path without a blank returns before the 16-bit checks, so even 40000 bytes raise nothing.
  std::string longFieldOnly(40000, 'x');
  EXPECT_EQ(DATA_KIRIDASHI(longFieldOnly).size(), 40000u);  // no blank: returned whole
}

TEST(ToCount, RoundsHalvesToEven) {
  struct Case {
    long double x;
    int32_t count;
  };
  // Rounding comes before the range test: 2147483647.4 rounds down to the largest count and is
  // accepted, while 2147483647.5, in the next test, ties to the even 2147483648 and overflows.
  const Case cases[] = {{0.5L, 0},  {1.5L, 2},    {2.5L, 2},  {-2.5L, -2}, {-0.5L, 0},
                        {2.4L, 2},  {2.6L, 3},    {-3.5L, -4}, {40000, 40000},
                        {2147483647.0L, 2147483647}, {-2147483648.0L, INT32_MIN},
                        {2147483647.4L, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(toCount(c.x), c.count) << static_cast<double>(c.x);
}

TEST(ToCount, OutsideThirtyTwoBitsOverflows) {
  for (long double x : {2147483648.0L, 2147483647.5L, -2147483649.0L, 1e300L}) {
    try {
      toCount(x);
      ADD_FAILURE() << "no error for " << static_cast<double>(x);
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6);
    }
  }
}

int PassesOf(int32_t limit) {
  int32_t counter = 0;
  int passes = 0;
  CountedLoop loop(counter, limit);
  while (loop.Running()) {
    ++passes;
    // The counter starts at 0 here, so equality in the first pass shows that the loop itself sets
    // it to 1.
    EXPECT_EQ(counter, passes);
    loop.Step();
  }
  return passes;
}

TEST(CountedLoop, RunsFromOneToTheLimitAndNoPassBelowOne) {
  EXPECT_EQ(PassesOf(3), 3);
  EXPECT_EQ(PassesOf(1), 1);
  EXPECT_EQ(PassesOf(0), 0);
  EXPECT_EQ(PassesOf(-5), 0);
  EXPECT_EQ(PassesOf(INT32_MIN), 0);
}

TEST(CountedLoop, EndsAtTheLargestLimitWithoutSteppingPastIt) {
  int32_t counter = 0;
  CountedLoop loop(counter, INT32_MAX);
  counter = INT32_MAX - 1;  // skip the long walk to the top
  loop.Step();
  EXPECT_TRUE(loop.Running());
  EXPECT_EQ(counter, INT32_MAX);
  // The counter already holds the largest int32_t, so another increment would be signed overflow;
  // the loop has to end with the counter unchanged.
  loop.Step();
  EXPECT_FALSE(loop.Running());
  EXPECT_EQ(counter, INT32_MAX);
}

TEST(CountedLoop, TakesTheLimitWhenItStarts) {
  int32_t counter = 0;
  int32_t limit = 2;
  int passes = 0;
  CountedLoop loop(counter, limit);
  while (loop.Running()) {
    ++passes;
    // Raising the caller's variable during the first pass must not lengthen the loop: it still
    // makes 2 passes, not 10.
    limit = 10;
    loop.Step();
  }
  EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace geoshift
