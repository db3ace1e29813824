#ifndef GEOSHIFT_NUMERIC_COORDINATE_CHARS_H_
#define GEOSHIFT_NUMERIC_COORDINATE_CHARS_H_

// The coordinate picture's field text the quick way, inline: the print of both coordinates
// of a point line forms them in its own frame.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numeric/decimal_digits.h"
#include "numeric/picture_format.h"

namespace geoshift {
namespace coordinate_detail {

// "000" to "999", each as the first three bytes of a word.
inline constexpr std::array<uint32_t, 1000> kThreeDigits = [] {
  std::array<uint32_t, 1000> words{};
  for (uint32_t i = 0; i < 1000; ++i) {
    words[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16;
  }
  return words;
}();

// The four positions before the point of a coordinate, as the bytes of a word: for a whole
// part w from 1 to 9999 at kCoordinateLeads[w], blanks and its digits; for a negative value's
// w from 1 to 999 at kCoordinateLeads[10000 + w], blanks, "-" and its digits.
inline constexpr int kNegativeLeads = 10000;
inline constexpr std::array<uint32_t, kNegativeLeads + 1000> kCoordinateLeads = [] {
  std::array<uint32_t, kNegativeLeads + 1000> words{};
  for (int sign = 0; sign < 2; ++sign) {
    for (int w = 1; w < (sign == 0 ? 10000 : 1000); ++w) {
      char text[4] = {' ', ' ', ' ', ' '};
      int at = 3;
      for (int rest = w; rest != 0; rest /= 10) text[at--] = static_cast<char>('0' + rest % 10);
      if (sign != 0) text[at] = '-';
      uint32_t word = 0;
      for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<uint8_t>(text[i]);
      words[sign * kNegativeLeads + w] = word;
    }
  }
  return words;
}();

// The coordinate picture "####.#######" for a value of 1 or more that fits: FitFieldChars<4, 7>
// with the characters taken from tables. The whole part w has as many digits as there are
// positions before the point (it is at least 10^E, and 10^(E + 1) after a carry), so the two
// overflow tests come to w >= 10^4, or w >= 10^3 for a negative value; the decimals are one
// digit and two groups of three. Returns 0 for every other value.
[[gnu::always_inline]] inline size_t FitCoordinateChars(double value, char* out) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1 && magnitude < 10000)) return 0;  // also nan
  const bool negative = value < 0;
  const uint64_t digits = CoordinateDigitsBelow10000(magnitude);  // n = D + E + 1
  const uint64_t whole = digits / 10000000;
  if (whole >= (negative ? 1000u : 10000u)) return 0;
  const uint32_t decimals = static_cast<uint32_t>(digits - whole * 10000000);
  const uint32_t firstFour = decimals / 1000;
  const uint32_t lastThree = decimals - firstFour * 1000;
  const uint32_t first = firstFour / 1000;
  const uint32_t middleThree = firstFour - first * 1000;
  const uint32_t lead = kCoordinateLeads[(negative ? kNegativeLeads : 0) + whole];
  std::memcpy(out, &lead, 4);
  out[4] = '.';
  out[5] = static_cast<char>('0' + first);
  std::memcpy(out + 6, &kThreeDigits[middleThree], 4);
  std::memcpy(out + 9, &kThreeDigits[lastThree], 4);
  return 12;
}

[[gnu::always_inline]] inline size_t CoordinateFieldCharsInline(double value, char* out) {
  const size_t length = FitCoordinateChars(value, out);
  return length != 0 ? length : PictureFieldChars(value, kCoordField, out);
}

}  // namespace coordinate_detail

// Both values of a point line through the coordinate picture, one text after the other at
// out (2 * kMaxPictureFieldChars bytes, any of which may be written): each the quick way,
// or PictureFieldChars for a value the quick way does not take. Returns the total length.
[[gnu::always_inline]] inline size_t CoordinatePairCharsInline(double first, double second,
                                                               char* out) {
  size_t firstLength = coordinate_detail::FitCoordinateChars(first, out);
  if (firstLength == 0) [[unlikely]]
    firstLength = PictureFieldChars(first, kCoordField, out);
  char* const secondOut = out + firstLength;
  size_t secondLength = coordinate_detail::FitCoordinateChars(second, secondOut);
  if (secondLength == 0) [[unlikely]]
    secondLength = PictureFieldChars(second, kCoordField, secondOut);
  return firstLength + secondLength;
}

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_COORDINATE_CHARS_H_
