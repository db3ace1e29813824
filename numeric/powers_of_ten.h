#ifndef GEOSHIFT_NUMERIC_POWERS_OF_TEN_H_
#define GEOSHIFT_NUMERIC_POWERS_OF_TEN_H_

#include <array>
#include <cstdint>

#include "numeric/extended80.h"

namespace geoshift {

// The two tables of 80-bit powers of ten that both the reading and the writing of numbers
// scale by: big[k] close to 10^k, small[k] close to 10^-k, for k = 256, 128, ..., 1.
// They are used bit for bit as listed. Several are not the nearest 80-bit value of their
// power (big[256] and big[128] lie 2 and 1 units in the last place below it; small[k] lie
// 0, 1, 2, 4, 11, 20, 32, 83 and 144 units above it for k = 1 to 256), and how exact halves
// round, both when reading and when printing, depends on exactly these bits.
struct PowerOfTenEntry {
  int k;
  uint16_t bigExponent;  // biased, see Extended80
  uint64_t bigSignificand;
  uint16_t smallExponent;
  uint64_t smallSignificand;
};

// Nine entries cover every decimal exponent below 512 in magnitude: 256 + 128 + ... + 1
// = 511. That is why a scan refuses exponent sums of 512 and more.
inline constexpr int kPowerOfTenEntries = 9;
inline constexpr int kLargestScaleExponent = 511;

inline constexpr std::array<PowerOfTenEntry, kPowerOfTenEntries> kPowersOfTen = {{
    {256, 0x4351, 0xAA7EEBFB9DF9DE8C, 0x3CAC, 0xC0314325637A19CA},
    {128, 0x41A8, 0x93BA47C980E98CDF, 0x3E55, 0xDDD0467C64BCE4F4},
    {64, 0x40D3, 0xC2781F49FFCFA6D5, 0x3F2A, 0xA87FEA27A539E9C5},
    {32, 0x4069, 0x9DC5ADA82B70B59E, 0x3F94, 0xCFB11EAD453994CE},
    {16, 0x4034, 0x8E1BC9BF04000000, 0x3FC9, 0xE69594BEC44DE166},
    {8, 0x4019, 0xBEBC200000000000, 0x3FE4, 0xABCC77118461CF01},
    {4, 0x400C, 0x9C40000000000000, 0x3FF1, 0xD1B71758E219652E},
    {2, 0x4005, 0xC800000000000000, 0x3FF8, 0xA3D70A3D70A3D70B},
    {1, 0x4002, 0xA000000000000000, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
}};

// The exact value of an 80-bit entry, computed at compile time (scaling by two is exact).
constexpr long double ExtendedValue(uint16_t biasedExponent, uint64_t significand) {
  long double value = static_cast<long double>(significand);
  int exponent = int{biasedExponent} - kExtendedExponentBias - (kExtendedSignificandBits - 1);
  for (; exponent > 0; --exponent) value *= 2;
  for (; exponent < 0; ++exponent) value /= 2;
  return value;
}

constexpr Extended80 BigPowerOfTen(int index) {
  return Extended80{kPowersOfTen[index].bigSignificand, kPowersOfTen[index].bigExponent, false};
}
constexpr Extended80 SmallPowerOfTen(int index) {
  return Extended80{kPowersOfTen[index].smallSignificand, kPowersOfTen[index].smallExponent, false};
}

// The same entries as native values, in table order, for the arithmetic of the printing.
inline constexpr std::array<long double, kPowerOfTenEntries> kBigPowersOfTen = [] {
  std::array<long double, kPowerOfTenEntries> values{};
  for (int i = 0; i < kPowerOfTenEntries; ++i)
    values[i] = ExtendedValue(kPowersOfTen[i].bigExponent, kPowersOfTen[i].bigSignificand);
  return values;
}();
inline constexpr std::array<long double, kPowerOfTenEntries> kSmallPowersOfTen = [] {
  std::array<long double, kPowerOfTenEntries> values{};
  for (int i = 0; i < kPowerOfTenEntries; ++i)
    values[i] = ExtendedValue(kPowersOfTen[i].smallExponent, kPowersOfTen[i].smallSignificand);
  return values;
}();

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_POWERS_OF_TEN_H_
