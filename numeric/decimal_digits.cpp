/*
 * Turns a positive value into decimal digits: ScaleToDecade splits it into a power of ten and y,
 * and MakeDigits rounds y through RoundDigits, or for n = 0 from its whole part alone. A rounding
 * carry is only reported, so applying it to the exponent is left to the caller.
 */
#include "numeric/decimal_digits.h"

#include "numeric/extended80.h"
#include "numeric/powers_of_ten.h"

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
    // A quotient below 1 needs one more factor of ten: 0.005 over 10^-2 is 0.5, which becomes 5
    // with exponent -3.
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

RoundedDigits RoundDigits(long double y, int n) {
  RoundedDigits out;
  out.value = RoundedDigitsInteger(y, n);
  out.carry = out.value == kPowersOfTenInteger[n] ? 1 : 0;
  return out;
}

DecimalDigits MakeDigits(long double y, int n) {
  DecimalDigits out;
  if (n < 0) return out;
  if (n > kMaxDecimalDigits - 1) n = kMaxDecimalDigits - 1;

  if (n == 0) {
    const Extended80 bits = FromLongDouble(y);
    // The shift leaves the whole part of y: for 5.0 the binary exponent is 2, and shifting by 61
    // gives 5.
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
