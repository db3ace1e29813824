#include "numeric/decimal_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "numeric/powers_of_ten.h"

namespace geoshift {
namespace {

std::string Hex80(const Extended80& x) {
  char text[48];
  std::snprintf(text, sizeof text, "%s0x%04X:0x%016" PRIX64, x.negative ? "-" : "",
                x.biasedExponent, x.significand);
  return text;
}

struct ScaledCase {
  const char* text;
  uint16_t exponent;
  uint64_t significand;
};

// The 80-bit results of the scaling, including the products whose cut-off bits decide the
// rounding to double.
TEST(ScanDecimal, ScalesByTheTabledPowersBitForBit) {
  const ScaledCase cases[] = {
      {"35.6895", 0x4004, 0x8EC20C49BA5E3541},
      {"139.765432", 0x4006, 0x8BC3F359FF4FD6DA},
      {"86.3739694", 0x4005, 0xACBF78EACD68D402},
      {"3.9254", 0x4000, 0xFB39C0EBEDFA4401},
      {"356895", 0x4011, 0xAE43E00000000000},  // normalised, not scaled
      {"100.0", 0x4005, 0xC800000000000000},   // 1000 * small[1] is exactly 100
      {"1e5", 0x400F, 0xC350000000000000},
      {"-0", 0, 0},  // +0 whatever the sign and the exponent
      {"-0E9999", 0, 0},
  };
  for (const ScaledCase& c : cases) {
    const char* position = c.text;
    ScannedDecimal scan;
    ASSERT_EQ(ScanDecimal(position, scan), ScanStatus::kOk) << c.text;
    EXPECT_EQ(Hex80(scan.value), Hex80(Extended80{c.significand, c.exponent, false})) << c.text;
  }
}

struct StatusCase {
  const char* text;
  ScanStatus status;
  PrecisionClass precision;
};

// The precision class, and the exponent sums at both sides of the limits.
TEST(ScanDecimal, ClassesAndExponentLimits) {
  const StatusCase cases[] = {
      {"1234567", ScanStatus::kOk, PrecisionClass::kShort},
      {"1234567.8", ScanStatus::kOk, PrecisionClass::kLong},
      {"0.000012345", ScanStatus::kOk, PrecisionClass::kShort},  // leading zeros do not count
      {"1.5e", ScanStatus::kOk, PrecisionClass::kExponentE},
      {"1.5D-1", ScanStatus::kOk, PrecisionClass::kExponentD},
      {"1E511", ScanStatus::kOk, PrecisionClass::kExponentE},
      {"1E-511", ScanStatus::kOk, PrecisionClass::kExponentE},
      {"0.001E-508", ScanStatus::kOk, PrecisionClass::kExponentE},  // T = -3 - 508 = -511
      {"10E511", ScanStatus::kOk, PrecisionClass::kExponentE},      // M = 10, T = 511
      {"1E512", ScanStatus::kOverflow, PrecisionClass::kShort},
      {"0.1E513", ScanStatus::kOverflow, PrecisionClass::kShort},  // T = -1 + 513
      {"0.01E-510", ScanStatus::kUnderflow, PrecisionClass::kShort},
      {"1E-512", ScanStatus::kUnderflow, PrecisionClass::kShort},
      {"0.1E-511", ScanStatus::kUnderflow, PrecisionClass::kShort},
      {"-", ScanStatus::kNoNumber, PrecisionClass::kShort},
      {"E5", ScanStatus::kNoNumber, PrecisionClass::kShort},
      {"", ScanStatus::kNoNumber, PrecisionClass::kShort},
  };
  for (const StatusCase& c : cases) {
    const char* position = c.text;
    ScannedDecimal scan;
    const ScanStatus status = ScanDecimal(position, scan);
    EXPECT_EQ(static_cast<int>(status), static_cast<int>(c.status)) << c.text;
    if (status == ScanStatus::kOk && c.status == ScanStatus::kOk) {
      EXPECT_EQ(static_cast<int>(scan.precision), static_cast<int>(c.precision)) << c.text;
    }
  }
}

TEST(ScanDecimal, PositionStopsAtTheByteThatEndedTheNumber) {
  const struct {
    const char* text;
    int stop;
  } cases[] = {{"12.5x", 4}, {"1 2 x", 4}, {"1E+05,", 5}, {"-.5e", 4}, {"7%", 1}, {"0 ", 2}};
  for (const auto& c : cases) {
    const char* position = c.text;
    ScannedDecimal scan;
    ASSERT_EQ(ScanDecimal(position, scan), ScanStatus::kOk) << c.text;
    EXPECT_EQ(position - c.text, c.stop) << c.text;
  }
}

std::string HexDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, bits);
  return text;
}

// The tabled entries as native values, bit for bit.
TEST(PowersOfTen, NativeFormsHoldTheTabledBits) {
  for (int i = 0; i < kPowerOfTenEntries; ++i) {
    const Extended80 big = FromLongDouble(kBigPowersOfTen[i]);
    const Extended80 small = FromLongDouble(kSmallPowersOfTen[i]);
    EXPECT_EQ(Hex80(big), Hex80(BigPowerOfTen(i))) << "k = " << kPowersOfTen[i].k;
    EXPECT_EQ(Hex80(small), Hex80(SmallPowerOfTen(i))) << "k = " << kPowersOfTen[i].k;
  }
  EXPECT_EQ(kBigPowersOfTen[kPowerOfTenEntries - 1], 10.0L);
  EXPECT_EQ(kBigPowersOfTen[kPowerOfTenEntries - 5], 1e16L);
}

// The integer emulation of one rounded multiplication against the x87's own (64-bit
// precision, round to nearest even, the default control word of the process), on random
// significands and on products whose cut-off bits are exactly one half.
TEST(MultiplyRounded, AgreesWithTheX87) {
  std::mt19937_64 random(7);
  auto check = [](const Extended80& a, const Extended80& b) {
    const long double native = ToLongDouble(a) * ToLongDouble(b);
    ASSERT_EQ(Hex80(MultiplyRounded(a, b)), Hex80(FromLongDouble(native)))
        << Hex80(a) << " * " << Hex80(b);
  };
  for (int i = 0; i < 100000; ++i) {
    const Extended80 a{random() | kExtendedLeadingBit,
                       static_cast<uint16_t>(16383 - 600 + random() % 1200), (random() & 1) != 0};
    const Extended80 b{random() | kExtendedLeadingBit,
                       static_cast<uint16_t>(16383 - 600 + random() % 1200), false};
    check(a, b);
  }
  // Exact halves, both parities: (2^63 + j) * (2^63 + 2^62) has low bits 2^62 * j ...
  for (uint64_t j = 1; j < 64; ++j) {
    check(Extended80{kExtendedLeadingBit | j, 16383, false},
          Extended80{kExtendedLeadingBit | (kExtendedLeadingBit >> 1), 16383, false});
  }
  check(Extended80{~uint64_t{0}, 16383, false}, Extended80{~uint64_t{0}, 16383, false});
}

// The rounding to double in integers against the x87's store (round to nearest even, the
// process's default control word), on random significands over the whole normal range,
// on cut-off bits of exactly one half with both parities, and on carries out of the
// significand.
TEST(RoundInRangeToDouble, AgreesWithTheX87) {
  std::mt19937_64 random(8);
  auto check = [](const Extended80& x) {
    const double rounded = RoundInRangeToDouble(x.significand, x.UnbiasedExponent(), x.negative);
    ASSERT_EQ(HexDouble(rounded), HexDouble(static_cast<double>(ToLongDouble(x)))) << Hex80(x);
  };
  for (int i = 0; i < 200000; ++i) {
    const uint16_t exponent = static_cast<uint16_t>(kExtendedExponentBias - 1022 + random() % 2045);
    uint64_t significand = random() | kExtendedLeadingBit;
    switch (i % 4) {
      case 1:
        significand = (significand & ~uint64_t{0x7FF}) | 0x400;
        break;  // a tie
      case 2:
        significand |= 0x7FF;
        break;  // rounds up
      case 3:
        significand = ~uint64_t{0} - (random() % 0x800);
        break;  // may carry
    }
    check(Extended80{significand, exponent, (random() & 1) != 0});
  }
  check(Extended80{~uint64_t{0}, kExtendedExponentBias + 1022, false});  // carries to 2^1023
}

}  // namespace
}  // namespace geoshift
