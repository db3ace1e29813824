#include "print/decimal_digits.h"

#include "text/extended80.h"
#include "text/powers_of_ten.h"

namespace geoshift {

DecadeScale ScaleToDecade(long double m) {
  DecadeScale scale;
  if (m < 1) {
    // Small values are divided by the inexact small powers, not multiplied by big ones.
    int e = 0;
    for (int i = 0; i < kPowerOfTenEntries; ++i) {
      if (m <= kSmallPowersOfTen[i]) {
        m = m / kSmallPowersOfTen[i];
        e += kPowersOfTen[i].k;
      }
    }
    e = -e;
    if (!(m >= 1 && m < 2)) {
      --e;
      m = m * 10;
    }
    scale.exponent = e;
  } else if (m >= 2) {
    int e = 0;
    for (int i = 0; i < kPowerOfTenEntries; ++i) {
      if (m >= kBigPowersOfTen[i]) {
        m = m / kBigPowersOfTen[i];
        e += kPowersOfTen[i].k;
      }
    }
    scale.exponent = e;
  }
  scale.y = m;
  return scale;
}

namespace {

constexpr uint64_t kPowersOfTenInteger[] = {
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

}  // namespace

uint64_t PowerOfTenInteger(int n) { return kPowersOfTenInteger[n]; }

// Step 1: y exactly as an integer part d0 and a 64-bit binary fraction f (bit 63 weighs
// 1/2). Step 2: the digits d1 .. dn that ten-fold multiplications of the fraction would
// give one at a time are, taken together, floor(f * 10^n / 2^64): one exact 128-bit
// product (f < 2^64 and 10^n <= 10^18 < 2^60). Step 3: d0 .. dn as one integer below
// 10^19 < 2^64, cut at its last digit and rounded half up on that digit alone.
RoundedDigits RoundDigits(long double y, int n) {
  const Extended80 bits = FromLongDouble(y);
  const int e = bits.UnbiasedExponent();  // 0..3 for 1 <= y < 10
  const uint64_t integerPart = bits.significand >> (63 - e);
  const uint64_t fraction = bits.significand << (e + 1);
  const uint64_t scale = kPowersOfTenInteger[n];
  const uint64_t fractionDigits =
      static_cast<uint64_t>((static_cast<unsigned __int128>(fraction) * scale) >> 64);
  const uint64_t all = integerPart * scale + fractionDigits;  // d0 d1 .. dn
  RoundedDigits out;
  out.value = all / 10;
  if (all % 10 >= 5) {
    ++out.value;
    if (out.value == kPowersOfTenInteger[n]) out.carry = 1;
  }
  return out;
}

DecimalDigits MakeDigits(long double y, int n) {
  DecimalDigits out;
  if (n < 0) return out;
  if (n > kMaxDecimalDigits - 1) n = kMaxDecimalDigits - 1;

  if (n == 0) {
    const Extended80 bits = FromLongDouble(y);
    if ((bits.significand >> (63 - bits.UnbiasedExponent())) >= 5) {
      out.digits[0] = '1';
      out.count = 1;
      out.carry = 1;
    }
    return out;
  }

  const RoundedDigits rounded = RoundDigits(y, n);
  if (rounded.carry != 0) {
    out.digits[0] = '1';
    out.count = 1;
    out.carry = 1;
    return out;
  }
  // The n digits, then the trailing zeros dropped (the first digit, never 0, stays).
  uint64_t value = rounded.value;
  for (int i = n - 1; i >= 0; --i) {
    out.digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  int count = n;
  while (count > 1 && out.digits[count - 1] == '0') --count;
  out.count = count;
  return out;
}

}  // namespace geoshift
