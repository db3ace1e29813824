#ifndef GEOSHIFT_TEXT_EXTENDED80_H_
#define GEOSHIFT_TEXT_EXTENDED80_H_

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
  const uint16_t top = static_cast<uint16_t>(x.biasedExponent | (x.negative ? kExtendedSignBit : 0));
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

// One rounded multiplication of two normalised non-zero values: the exact 128-bit product
// of the significands is normalised so that its top bit is set, cut to 64 bits and rounded
// to nearest with ties to even; a carry out of the rounding renormalises. The exponents
// must leave the result in range (the callers' scale factors guarantee it).
inline Extended80 MultiplyRounded(const Extended80& a, const Extended80& b) {
  unsigned __int128 product = static_cast<unsigned __int128>(a.significand) * b.significand;
  // Both significands lie in [2^63, 2^64), so the product lies in [2^126, 2^128).
  int exponent = int{a.biasedExponent} + int{b.biasedExponent} - kExtendedExponentBias + 1;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  uint64_t high = static_cast<uint64_t>(product >> 64);
  const uint64_t low = static_cast<uint64_t>(product);
  const bool roundUp = low > kExtendedLeadingBit || (low == kExtendedLeadingBit && (high & 1) != 0);
  if (roundUp && ++high == 0) {
    high = kExtendedLeadingBit;
    ++exponent;
  }
  Extended80 result;
  result.significand = high;
  result.biasedExponent = static_cast<uint16_t>(exponent);
  result.negative = a.negative != b.negative;
  return result;
}

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_EXTENDED80_H_
