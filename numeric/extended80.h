#ifndef GEOSHIFT_NUMERIC_EXTENDED80_H_
#define GEOSHIFT_NUMERIC_EXTENDED80_H_

#include <x86intrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace geoshift {

// The 80-bit extended format as integers, so that the scaling of decimal numbers is the
// same bit for bit whatever state the floating-point unit is in.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format (64-bit significand)");

inline constexpr int kExtendedSignificandBits = 64;  // Includes the explicit leading bit.
inline constexpr int kExtendedExponentBits = 15;
inline constexpr int kExtendedExponentBias = 16383;
inline constexpr uint16_t kExtendedSignBit = 0x8000;  // In the sign-and-exponent word.
inline constexpr uint64_t kExtendedLeadingBit = uint64_t{1} << 63;

// Value: (-1)^negative * significand * 2^(biasedExponent - kExtendedExponentBias - 63).
// A normalised value has kExtendedLeadingBit set; zero has significand 0 and exponent 0.
struct Extended80 {
  uint64_t significand = 0;
  uint16_t biasedExponent = 0;
  bool negative = false;

  bool IsZero() const { return significand == 0; }
  // The power of two of the leading bit.
  int UnbiasedExponent() const { return int{biasedExponent} - kExtendedExponentBias; }
};

// The x87 register image: the significand in bytes 0..7, sign and exponent in bytes 8..9.
inline long double ToLongDouble(const Extended80& x) {
  unsigned char bytes[sizeof(long double)] = {};
  const uint16_t top =
      static_cast<uint16_t>(x.biasedExponent | (x.negative ? kExtendedSignBit : 0));
  std::memcpy(bytes, &x.significand, 8);
  std::memcpy(bytes + 8, &top, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline Extended80 FromLongDouble(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  Extended80 x;
  uint16_t top;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  x.biasedExponent = static_cast<uint16_t>(top & ~kExtendedSignBit);
  x.negative = (top & kExtendedSignBit) != 0;
  return x;
}

// The significand of one rounded multiplication of two significands in [2^63, 2^64): the
// exact 128-bit product, in [2^126, 2^128), is normalised so that its top bit is set, cut
// to 64 bits and rounded to nearest with ties to even; a carry out of the rounding
// renormalises. exponent, the power of two of the product's bit 127, is lowered by one
// when the product is shifted and raised by one on a carry.
inline uint64_t MultiplySignificandsRounded(uint64_t a, uint64_t b, int& exponent) {
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  uint64_t high = static_cast<uint64_t>(product >> 64);
  const uint64_t low = static_cast<uint64_t>(product);
  // Up when the cut-off bits exceed one half, or are one half and high is odd: when low
  // plus the half less one plus the parity carries out of 64 bits. The carry is added as a
  // carry, so the data decide no branch (a compare is free to become one, and where the
  // rounding goes cannot be foreseen).
  unsigned long long sum;
  high += _addcarry_u64(0, low, kExtendedLeadingBit - 1 + (high & 1), &sum);
  if (high == 0) [[unlikely]] {
    high = kExtendedLeadingBit;
    ++exponent;
  }
  return high;
}

// One rounded multiplication of two normalised non-zero values (MultiplySignificandsRounded);
// the exponents add. They must leave the result in range (the callers' scale factors
// guarantee it).
inline Extended80 MultiplyRounded(const Extended80& a, const Extended80& b) {
  int exponent = int{a.biasedExponent} + int{b.biasedExponent} - kExtendedExponentBias + 1;
  Extended80 result;
  result.significand = MultiplySignificandsRounded(a.significand, b.significand, exponent);
  result.biasedExponent = static_cast<uint16_t>(exponent);
  result.negative = a.negative != b.negative;
  return result;
}

// The double format's layout: 52 stored significand bits below an 11-bit biased exponent.
inline constexpr int kDoubleFractionBits = 52;
inline constexpr int kDoubleExponentBias = 1023;
// The significand bits of the 80-bit value that a double cannot hold.
inline constexpr int kDroppedBits = kExtendedSignificandBits - 1 - kDoubleFractionBits;
inline constexpr uint64_t kDroppedHalf = uint64_t{1} << (kDroppedBits - 1);
inline constexpr uint64_t kDroppedMask = (uint64_t{1} << kDroppedBits) - 1;

// A value rounded to double in integers: significand x 2^(exponent - 63), with its leading
// bit set, whose result is a normal double that cannot round past the largest (exponent
// from -1022 to 1022, which the caller guarantees). The 11 cut-off bits round to nearest
// with ties to even, as the x87's store does in the working mode; a carry out of the
// significand moves into the exponent field by the addition itself.
inline double RoundInRangeToDouble(uint64_t significand, int exponent, bool negative) {
  uint64_t kept = significand >> kDroppedBits;  // 53 bits, the leading one included
  const uint64_t dropped = significand & kDroppedMask;
  // Ties to even, as above: the dropped bits plus the half less one plus the parity reach
  // the next bit exactly when they exceed the half less the parity.
  kept += (dropped + (kDroppedHalf - 1) + (kept & 1)) >> kDroppedBits;
  // The leading bit, at bit 52, adds one to the exponent field: hence the bias less one.
  const uint64_t bits =
      (uint64_t{negative} << 63) +
      (static_cast<uint64_t>(exponent + kDoubleExponentBias - 1) << kDoubleFractionBits) + kept;
  double rounded;
  std::memcpy(&rounded, &bits, sizeof rounded);
  return rounded;
}

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_EXTENDED80_H_
