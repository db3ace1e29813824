#include "numeric/picture_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "core/float_status.h"
#include "numeric/decimal_digits.h"
#include "numeric/extended80.h"

namespace geoshift {
namespace {

class PictureFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { SetWorkingFloatMode(); }
};

struct FieldCase {
  double value;
  const char* coord;  // through "####.#######"
  const char* angle;  // through "######.#"
};

// Blanks, signs, zeros, the rounding of exact halves, carries into a new digit, overflow.
TEST_F(PictureFormatTest, FixedConversionOfBothPictures) {
  const FieldCase cases[] = {
      {139.7671234567, " 139.7671235", "   139.8"},
      {35.68123456, "  35.6812346", "    35.7"},
      {-122.4194155, "-122.4194155", "  -122.4"},
      {-35.5, " -35.5000000", "   -35.5"},
      {45, "  45.0000000", "    45.0"},
      {0, "   0.0000000", "     0.0"},
      {-0.0, "   0.0000000", "     0.0"},
      {0.5, "   0.5000000", "     0.5"},
      {-0.5, "  -0.5000000", "    -0.5"},
      {0.00000004, "   0.0000000", "     0.0"},
      {0.00000005, "   0.0000000", "     0.0"},  // the double lies just below
      {0.00000006, "   0.0000001", "     0.0"},
      {-0.00000001, "  -0.0000000", "    -0.0"},
      {0.00390625, "   0.0039062", "     0.0"},  // an exact half, scaled just below it
      {12.25, "  12.2500000", "    12.3"},
      {48.25, "  48.2500000", "    48.2"},
      {99.99999999, " 100.0000000", "   100.0"},
      {999.95, " 999.9500000", "  1000.0"},
      {9999.99999996, " 9999.99999996", " 10000.0"},
      {9999.99999995, "9999.9999999", " 10000.0"},  // the double lies just below
      {-999.99999996, "-999.99999996", " -1000.0"},
      {12345.6, " 12345.6", " 12345.6"},
      {-1234.5, "-1234.5", " -1234.5"},
      {-99999.96, "-99999.96", "-99999.96"},
      {1234567, " 1234567", " 1234567"},
      {1e20, " 1E+020", " 1E+020"},
      // Projected coordinates in metres, too wide for the picture: numbers all the same.
      {406547.2, " 406547.2", "406547.2"},
      {-35000.25, "-35000.25", "-35000.3"},
      {INFINITY, "inf", "inf"},
      {-INFINITY, "inf", "inf"},
      {NAN, "nan", "nan"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(PictureFieldText(c.value, kCoordField), c.coord) << "value " << c.value;
    EXPECT_EQ(PictureFieldText(c.value, kAngleField), c.angle) << "value " << c.value;
  }
}

TEST_F(PictureFormatTest, GeneralFormShowsFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12345.6, " 12345.6"},
      {1234567, " 1234567"},
      {-1234.5, "-1234.5"},
      {1e20, " 1E+020"},
      {123456789012345678.0, " 1.23456789012346E+017"},
      {999999999999999.9, " 1E+015"},  // rounds up into a new digit
      {-1.7976931348623157e308, "-1.79769313486232E+308"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralNumberText(c.value), c.text) << c.value;
}

struct DigitsCase {
  long double y;
  int n;
  const char* digits;
  int carry;
};

TEST_F(PictureFormatTest, MakeDigitsRoundsHalfUpOnTheNextDigitOnly) {
  const DigitsCase cases[] = {
      {1.25L, 2, "13", 0},                           // d2 = 5: up
      {1.2499999L, 2, "12", 0}, {9.96L, 2, "1", 1},  // all nines: a new leading digit
      {1.9951L, 3, "2", 0},                          // the carried nines are dropped
      {1.5L, 5, "15", 0},                            // trailing zeros dropped
      {1.0L, 3, "1", 0},                             // the first digit stays
      {6.0L, 0, "1", 1},        {4.9L, 0, "", 0},   {9.0L, -1, "", 0},
  };
  for (const DigitsCase& c : cases) {
    const DecimalDigits d = MakeDigits(c.y, c.n);
    EXPECT_EQ(std::string(d.digits, d.count), c.digits) << static_cast<double>(c.y) << " n " << c.n;
    EXPECT_EQ(d.carry, c.carry) << static_cast<double>(c.y) << " n " << c.n;
  }
}

// MakeDigits as first written: one digit at a time from ten times the fraction, then the
// rounding on the digit after the last one kept. The reference for the one-product way.
DecimalDigits DigitByDigit(long double y, int n) {
  DecimalDigits out;
  if (n < 0) return out;
  if (n > kMaxDecimalDigits - 1) n = kMaxDecimalDigits - 1;
  const Extended80 bits = FromLongDouble(y);
  const int e = bits.UnbiasedExponent();
  const unsigned integerPart = static_cast<unsigned>(bits.significand >> (63 - e));
  uint64_t fraction = bits.significand << (e + 1);
  if (n == 0) {
    if (integerPart >= 5) out.digits[0] = '1', out.count = 1, out.carry = 1;
    return out;
  }
  unsigned d[kMaxDecimalDigits];
  d[0] = integerPart;
  for (int i = 1; i <= n; ++i) {
    const unsigned __int128 tenfold = static_cast<unsigned __int128>(fraction) * 10u;
    d[i] = static_cast<unsigned>(tenfold >> 64);
    fraction = static_cast<uint64_t>(tenfold);
  }
  int last = n - 1;
  if (d[n] >= 5) {
    while (last >= 0 && d[last] == 9) --last;
    if (last < 0) {
      out.digits[0] = '1', out.count = 1, out.carry = 1;
      return out;
    }
    ++d[last];
  } else {
    while (last > 0 && d[last] == 0) --last;
  }
  for (int i = 0; i <= last; ++i) out.digits[i] = static_cast<char>('0' + d[i]);
  out.count = last + 1;
  return out;
}

// Seeded: random significands in [1, 10), and values made of nines and of halves, where
// the carries and the rounding digit are decided.
TEST_F(PictureFormatTest, MakeDigitsAgreesWithTheDigitByDigitWay) {
  std::mt19937_64 random(2024);
  auto check = [](long double y) {
    for (int n = -1; n <= kMaxDecimalDigits + 1; ++n) {
      const DecimalDigits fast = MakeDigits(y, n);
      const DecimalDigits slow = DigitByDigit(y, n);
      ASSERT_EQ(std::string(fast.digits, fast.count), std::string(slow.digits, slow.count))
          << std::hexfloat << y << " n " << n;
      ASSERT_EQ(fast.carry, slow.carry) << std::hexfloat << y << " n " << n;
    }
  };
  for (int i = 0; i < 20000; ++i) {
    const uint16_t exponent = static_cast<uint16_t>(kExtendedExponentBias + random() % 4);
    const long double y = ToLongDouble(Extended80{random() | kExtendedLeadingBit, exponent, false});
    if (y >= 1 && y < 10) check(y);
  }
  for (int digits = 1; digits <= 18; ++digits) {
    const long double nines = 10 - 9 * std::pow(10.0L, -digits);
    check(nines);
    check(std::nextafter(nines, 10.0L));
    check(std::nextafter(nines, 0.0L));
    const long double half = 1 + 5 * std::pow(10.0L, -digits);
    check(half);
    check(std::nextafter(half, 0.0L));
  }
}

// Seeded: the coordinate picture's digits in one step are RoundedDigitsInteger of
// ScaleToDecade's scaled value, over every decade below 10^4, both sides of each power of
// ten (where the scaling changes) and of 2, 4 and 8 times each (where the scaled value's
// power of two does), and the halves of the seventh decimal.
TEST_F(PictureFormatTest, CoordinateDigitsAreTheScaledValuesRoundedDigits) {
  std::mt19937_64 random(577);
  auto check = [](double m) {
    if (!(m >= 1 && m < 1e4)) return;
    const DecadeScale scale = ScaleToDecade(m);
    ASSERT_EQ(CoordinateDigitsBelow10000(m), RoundedDigitsInteger(scale.y, 8 + scale.exponent))
        << std::hexfloat << m;
  };
  for (int i = 0; i < 100000; ++i) {
    const double m = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                static_cast<int>(random() % 14));
    check(m);
    check((std::round(m * 1e7) + 0.5) / 1e7);
  }
  for (double power = 1; power <= 1e4; power *= 10) {
    for (const double edge : {power, 2 * power, 4 * power, 8 * power}) {
      double below = edge, above = edge;
      for (int step = 0; step < 1000; ++step) {
        check(below = std::nextafter(below, 0.0));
        check(above = std::nextafter(above, 1e300));
      }
      check(edge);
    }
  }
}

// The coordinate picture's fast path held to the fixed conversion: wherever
// TryCoordinatePairChars takes a pair, its two texts are PictureFieldText's, one after the
// other; it takes every pair of values of 1 or more in magnitude that fit the picture, and
// declines every other. Seeded values of every kind a map's coordinates take and those where
// the fast path could go wrong: digits ending in 5 at the cut (below, at and above the half),
// nines that carry into a new digit, both sides of the overflow, exact binary halves, tiny,
// huge and non-finite values.
void ExpectPairAsTheFixedConversion(double first, double second) {
  char text[kCoordinatePairRoom];
  const bool taken = TryCoordinatePairChars(first, second, text);
  const std::string firstText = PictureFieldText(first, kCoordField);
  const std::string secondText = PictureFieldText(second, kCoordField);
  auto takes = [](double value, const std::string& fixed) {
    // The fixed text, not the general form of a value that does not fit (which may be as
    // long, but has no point after four positions).
    return std::fabs(value) >= 1 && fixed.size() == kCoordinateFieldChars && fixed[4] == '.';
  };
  ASSERT_EQ(taken, takes(first, firstText) && takes(second, secondText))
      << std::hexfloat << first << " " << second;
  if (taken) {
    ASSERT_EQ(std::string(text, 2 * kCoordinateFieldChars), firstText + secondText)
        << std::hexfloat << first << " " << second;
  }
}

TEST_F(PictureFormatTest, TryCoordinatePairCharsAgreesWithTheFixedConversion) {
  std::mt19937_64 random(20261218);
  double previous = 139.5;
  auto check = [&previous](double value) {
    ExpectPairAsTheFixedConversion(value, previous);
    ExpectPairAsTheFixedConversion(previous, value);
    previous = value;
  };
  auto checkAround = [&check](double value) {
    check(value);
    check(-value);
    check(std::nextafter(value, 0.0));
    check(std::nextafter(value, 1e300));
  };
  std::uniform_real_distribution<double> coordinates(-200.0, 200.0);
  std::uniform_real_distribution<double> wide(-1100.0, 11000.0);
  for (int i = 0; i < 40000; ++i) {
    check(coordinates(random));
    check(wide(random));
    const double c = coordinates(random);
    checkAround((std::round(c * 1e7) + 0.5) / 1e7);  // a 5 after the seventh decimal
    check(std::round(c * 1e7) / 1e7);
    // Any significand at any exponent, from the smallest to the largest double.
    check(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                     -1074 + static_cast<int>(random() % 2098)));
    // Exact binary halves and quarters near the last decimal.
    check(std::ldexp(static_cast<double>(random() % (1u << 24)), -static_cast<int>(random() % 30)));
  }
  for (int digits = 0; digits <= 8; ++digits) {
    for (int decimals = 0; decimals <= 9; ++decimals) {
      // 9.95, 99.999995, ...: nines ending in 5 at every position.
      const double nines = std::pow(10.0, digits) - 5 * std::pow(10.0, -decimals - 1);
      checkAround(nines);
      checkAround(std::pow(10.0, digits));
    }
  }
  for (double edge : {9999.99999995, 9999.99999996, 999.99999995, 999.99999996, 99.99999999, 999.95,
                      1.0, 2.0, 9.999999999999999, 10.0, 0.99999999, 0.999999999, 0.00000005,
                      1e-300, 5e-324, 1e17, 1.7976931348623157e308}) {
    checkAround(edge);
  }
  for (double special : {0.0, -0.0, double{INFINITY}, -double{INFINITY}, double{NAN}})
    check(special);
}

// Seeded: a coordinate written through the picture and read back is within half a unit of
// the seventh decimal (the scaling may move an exact half by a few units of the 64th bit).
TEST_F(PictureFormatTest, CoordinatesReadBackWithinHalfAUnitOfTheLastDecimal) {
  std::mt19937_64 random(31337);
  std::uniform_real_distribution<double> span(-999.9, 9999.9);
  for (int i = 0; i < 20000; ++i) {
    const double value = (i % 4 == 0) ? std::round(span(random) * 1e8) / 1e8 : span(random);
    const std::string text = PictureFieldText(value, kCoordField);
    ASSERT_EQ(text.size(), 12u) << value;
    // Read back in extended precision: a double would add its own rounding of 1e-12.
    const long double back = std::strtold(text.c_str(), nullptr);
    ASSERT_LE(std::fabs(back - value), 0.5e-7L + 1e-14L)
        << std::hexfloat << value << " -> \"" << text << '"';
  }
}

// Seeded, over the whole double range: the scaling finds the decade, so the general form
// read back as it stands (E as the exponent letter) is the value to fifteen digits.
TEST_F(PictureFormatTest, GeneralFormReadsBackAcrossTheRange) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 20000; ++i) {
    const double value = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                    10 + static_cast<int>(random() % 1010));
    const std::string text = GeneralNumberText(value);
    const double back = std::strtod(text.c_str(), nullptr);
    ASSERT_LE(std::fabs(back - value), std::fabs(value) * 5.1e-15)
        << value << " -> \"" << text << '"';
  }
}

}  // namespace
}  // namespace geoshift
