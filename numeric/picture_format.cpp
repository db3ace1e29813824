#include "numeric/picture_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/decimal_digits.h"

namespace geoshift {
namespace {

// Significant digits of the general form; from this decimal exponent on it shows "D+eee".
constexpr int kGeneralDigits = 15;
constexpr int kGeneralExponentFrom = 15;

// Appends bytes to a fixed area that is big enough for every text formed here: a field of
// at most 255 + 1 + 255 characters, or "%" and a general form of at most 22.
class TextBuilder {
 public:
  void Put(char c) { text_[length_++] = c; }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  std::string Take() const { return std::string(text_, length_); }

 private:
  char text_[520];
  size_t length_ = 0;
};

// Hands out the digits of a digit string in order, then zeros.
class DigitSource {
 public:
  explicit DigitSource(const DecimalDigits& digits) : digits_(digits) {}
  char Next() { return next_ < digits_.count ? digits_.digits[next_++] : '0'; }
  bool Exhausted() const { return next_ >= digits_.count; }

 private:
  const DecimalDigits& digits_;
  int next_ = 0;
};

void PutGeneralForm(TextBuilder& out, double value) {
  out.Put(value < 0 ? '-' : ' ');
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out.Put('0');
    return;
  }
  const DecadeScale scale = ScaleToDecade(magnitude);
  const DecimalDigits digits = MakeDigits(scale.y, kGeneralDigits);
  const int e = scale.exponent + digits.carry;
  DigitSource source(digits);
  if (e >= 0 && e < kGeneralExponentFrom) {
    for (int i = 0; i <= e; ++i) out.Put(source.Next());
    if (!source.Exhausted()) out.Put('.');
    while (!source.Exhausted()) out.Put(source.Next());
    return;
  }
  if (e == -1) {  // only below 1, which no overflowing field reaches: ".5"
    out.Put('.');
    while (!source.Exhausted()) out.Put(source.Next());
    return;
  }
  out.Put(source.Next());
  if (!source.Exhausted()) out.Put('.');
  while (!source.Exhausted()) out.Put(source.Next());
  // "E", which every reader takes for an exponent. See docs/behaviour.md, "Values too wide
  // for their picture are written as numbers".
  out.Put('E');
  out.Put(e < 0 ? '-' : '+');
  const int exponent = e < 0 ? -e : e;
  out.Put(static_cast<char>('0' + exponent / 100 % 10));
  out.Put(static_cast<char>('0' + exponent / 10 % 10));
  out.Put(static_cast<char>('0' + exponent % 10));
}

// The field text of a value that does not fit its field: the general form alone, with no
// marker before it, so that a reader takes the field for the number it is. See
// docs/behaviour.md, "Values too wide for their picture are written as numbers".
std::string OverflowText(double value) {
  TextBuilder out;
  PutGeneralForm(out, value);
  return out.Take();
}

// TryCoordinatePairChars' pieces: the coordinate picture's text of one value from tables.

// "000" to "999", each as the first three bytes of a word.
constexpr std::array<uint32_t, 1000> kThreeDigits = [] {
  std::array<uint32_t, 1000> words{};
  for (uint32_t i = 0; i < 1000; ++i) {
    words[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16;
  }
  return words;
}();

// The four positions before the point of a coordinate, as the bytes of a word: for a whole
// part w from 1 to 9999 at kCoordinateLeads[w], blanks and its digits; for a negative value's
// w from 1 to 999 at kCoordinateLeads[10000 + w], blanks, "-" and its digits.
constexpr int kNegativeLeads = 10000;
constexpr std::array<uint32_t, kNegativeLeads + 1000> kCoordinateLeads = [] {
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

// The coordinate picture "####.#######" for a value of 1 or more that fits, the characters
// taken from tables: the fixed conversion's steps for P = 4 and D = 7, with the digits
// rounded in one integer (CoordinateDigitsBelow10000). The whole part w has as many digits as there
// are positions before the point (it is at least 10^E, and 10^(E + 1) after a carry), so the two
// overflow tests come to w >= 10^4, or w >= 10^3 for a negative value; the decimals are one
// digit and two groups of three. Returns 0 for every other value.
inline size_t FitCoordinateChars(double value, char* out) {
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

}  // namespace

bool TryCoordinatePairChars(double first, double second, char* out) {
  return FitCoordinateChars(first, out) != 0 &&
         FitCoordinateChars(second, out + kCoordinateFieldChars) != 0;
}

std::string GeneralNumberText(double value) {
  TextBuilder out;
  PutGeneralForm(out, value);
  return out.Take();
}

std::string PictureFieldText(double value, PictureField field) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return "inf";
  const int p = field.intPositions;
  const int d = field.hasPoint ? field.fracDigits : 0;
  TextBuilder out;

  // Step 1: zero of either sign.
  if (value == 0) {
    out.Repeat(' ', p - 1);
    out.Put('0');
    if (field.hasPoint) out.Put('.');
    out.Repeat('0', d);
    return out.Take();
  }

  // Step 2: a minus sign takes one of the positions before the point.
  const bool negative = value < 0;
  const int room = negative ? p - 1 : p;

  // Steps 3 and 4.
  const DecadeScale scale = ScaleToDecade(std::fabs(static_cast<long double>(value)));
  if (scale.exponent >= 0 && scale.exponent + 1 > room) return OverflowText(value);

  // Steps 5 and 6: digits down to the field's last decimal.
  const DecimalDigits digits = MakeDigits(scale.y, d + scale.exponent + 1);
  const int e = digits.count > 0 ? scale.exponent + digits.carry : 0;

  // Steps 7 and 8.
  const int before = e >= 0 ? e + 1 : 1;
  if (before > room) return OverflowText(value);

  // Step 9.
  DigitSource source(digits);
  out.Repeat(' ', room - before);
  if (negative) out.Put('-');
  if (e >= 0) {
    for (int i = 0; i < before; ++i) out.Put(source.Next());
    if (field.hasPoint) out.Put('.');
    for (int i = 0; i < d; ++i) out.Put(source.Next());
  } else {
    out.Put('0');
    if (field.hasPoint) out.Put('.');
    out.Repeat('0', -e - 1);
    for (int i = 0; i < d + e + 1; ++i) out.Put(source.Next());
  }
  return out.Take();
}

}  // namespace geoshift
