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

DecimalDigits MakeDigits(long double y, int n) {
  DecimalDigits out;
  if (n < 0) return out;
  if (n > kMaxDecimalDigits - 1) n = kMaxDecimalDigits - 1;

  // y exactly as an integer part and a 64-bit binary fraction (bit 63 weighs 1/2).
  const Extended80 bits = FromLongDouble(y);
  const int e = bits.UnbiasedExponent();  // 0..3 for 1 <= y < 10
  const unsigned integerPart = static_cast<unsigned>(bits.significand >> (63 - e));
  uint64_t fraction = bits.significand << (e + 1);

  if (n == 0) {
    if (integerPart >= 5) {
      out.digits[0] = '1';
      out.count = 1;
      out.carry = 1;
    }
    return out;
  }

  // d0 .. dn: d0 the integer part, each further digit from ten times the fraction, exact.
  unsigned d[kMaxDecimalDigits];
  d[0] = integerPart;
  for (int i = 1; i <= n; ++i) {
    const unsigned __int128 tenfold = static_cast<unsigned __int128>(fraction) * 10u;
    d[i] = static_cast<unsigned>(tenfold >> 64);
    fraction = static_cast<uint64_t>(tenfold);
  }

  int last = n - 1;  // index of the last digit kept
  if (d[n] >= 5) {
    while (last >= 0 && d[last] == 9) --last;  // the nines become zeros and are dropped
    if (last < 0) {
      out.digits[0] = '1';
      out.count = 1;
      out.carry = 1;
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

}  // namespace geoshift
