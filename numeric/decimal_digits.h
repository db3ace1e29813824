#ifndef GEOSHIFT_NUMERIC_DECIMAL_DIGITS_H_
#define GEOSHIFT_NUMERIC_DECIMAL_DIGITS_H_

#include <cstdint>
#include <cstring>

#include "numeric/extended80.h"
#include "numeric/powers_of_ten.h"

namespace geoshift {

// A positive value as y * 10^exponent with 1 <= y < 10, scaled by the 80-bit powers of ten
// with rounded divisions in working precision. The inexact small powers make a value that
// is an exact binary half come out just above or just below it, which decides how it
// rounds when printed.
struct DecadeScale {
  int exponent = 0;
  long double y = 1;
};
DecadeScale ScaleToDecade(long double m);

// The rounded significant digits of a scaled value: at most this many digits are held
// (a picture field has at most 17 positions; the general form asks for 15).
inline constexpr int kMaxDecimalDigits = 19;

struct DecimalDigits {
  char digits[kMaxDecimalDigits];  // '0'..'9', no terminator
  int count = 0;                   // 0: the value rounds to nothing at this many digits
  int carry = 0;                   // 1: the rounding carried into a new leading digit
};

// The first n significant digits of y (1 <= y < 10), rounded half up on the digit after
// the last one kept and on nothing else. Trailing zeros are dropped (the first digit is
// always kept); n = 0 gives "1" with carry 1 when y >= 5, nothing otherwise; n < 0 gives
// nothing. n is cut to kMaxDecimalDigits - 1.
DecimalDigits MakeDigits(long double y, int n);

// The same rounding as one integer: the first n significant digits of y (1 <= y < 10,
// 1 <= n <= kMaxDecimalDigits - 1) rounded half up on digit n + 1, trailing zeros kept.
// When every kept digit was a nine, value is 10^n and carry 1; value then has n + 1
// digits, else exactly n.
struct RoundedDigits {
  uint64_t value = 0;
  int carry = 0;
};
RoundedDigits RoundDigits(long double y, int n);

inline constexpr uint64_t kPowersOfTenInteger[] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// 10^n for 0 <= n <= 19.
inline uint64_t PowerOfTenInteger(int n) { return kPowersOfTenInteger[n]; }

// RoundDigits as one integer, inline for the print of every coordinate: the first n
// significant digits of y rounded half up, or 10^n when they were all nines.
// y is its 64-bit significand s over 2^(63 - e) (e = 0..3 for 1 <= y < 10), so y * 10^(n-1),
// the kept digits with the rest as a fraction, is s * (10^(n - 1) * 2^e) / 2^63: one exact
// 128-bit product (s < 2^64, 10^(n - 1) * 2^e < 2^63 for n <= 18). Half up on the first
// digit not kept, and on nothing after it, is floor(y * 10^(n - 1) + 1/2): 2^62 is the half.
// (Cutting to d0 .. dn first, adding 5 and dropping dn gives the same, since
// floor((floor(10x) + 5) / 10) = floor(x + 1/2).)
inline uint64_t RoundedDigitsInteger(long double y, int n) {
  const Extended80 bits = FromLongDouble(y);
  const uint64_t scale = kPowersOfTenInteger[n - 1] << bits.UnbiasedExponent();
  const unsigned __int128 product =
      static_cast<unsigned __int128>(bits.significand) * scale + (uint64_t{1} << 62);
  return static_cast<uint64_t>(product >> 63);
}

// For a double m from 1 up to 10^4, the coordinate picture's rounded digits in one integer:
// RoundedDigitsInteger(y, 8 + E) of ScaleToDecade(m), the digits down to the seventh decimal. The
// scaling divides as that one does (by 10^2 from 100 on, then by 10 from 1000 on; by 10 alone from
// 10 to 100), the test of 1000 read from m as there. Only the significand of the 80-bit result is
// read back: its power of two (0 to 3, as 1 <= y < 10) is read from m, for y >= c (c = 2, 4, 8)
// exactly when m >= c * 10^E. From there up the rounded quotients cannot fall below c; below it m
// is at least 2^-53 of itself short, which one or two roundings to 64 bits (2^-64 each) cannot make
// up. Reading the power from the stored 80 bits would load two bytes the store cannot forward. The
// digits are fewer than 2^40, so the product over 2^62 fits a word, and the half up is taken on it:
// floor((P + 2^62) / 2^63) is floor((floor(P / 2^62) + 1) / 2), since the bits below 2^62 never
// reach the next half.
inline uint64_t CoordinateDigitsBelow10000(double m) {
  constexpr int kHundred = 7;  // the entries of 10^2 and 10
  static_assert(kPowersOfTen[kHundred].k == 2 && kPowersOfTen[kHundred + 1].k == 1);
  long double y = m;
  uint64_t scale = kPowersOfTenInteger[7];  // 10^(n - 1) for n = 8 + E
  double p = 1;
  if (m >= 100) {
    y = y / kBigPowersOfTen[kHundred];
    scale = kPowersOfTenInteger[9];
    p = 100;
    if (m >= 1000) {
      y = y / kBigPowersOfTen[kHundred + 1];
      scale = kPowersOfTenInteger[10];
      p = 1000;
    }
  } else if (m >= 10) {
    y = y / kBigPowersOfTen[kHundred + 1];
    scale = kPowersOfTenInteger[8];
    p = 10;
  }
  const int e = (m >= 2 * p) + (m >= 4 * p) + (m >= 8 * p);  // y's power of two
  uint64_t significand;                                      // the first 8 bytes of the x87 image
  std::memcpy(&significand, &y, 8);
  const unsigned __int128 product = static_cast<unsigned __int128>(significand) * (scale << e);
  return (static_cast<uint64_t>(product >> 62) + 1) >> 1;
}

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_DECIMAL_DIGITS_H_
