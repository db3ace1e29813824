#include "numeric/picture_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/coordinate_chars.h"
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
  out.Put('D');
  out.Put(e < 0 ? '-' : '+');
  const int exponent = e < 0 ? -e : e;
  out.Put(static_cast<char>('0' + exponent / 100 % 10));
  out.Put(static_cast<char>('0' + exponent / 10 % 10));
  out.Put(static_cast<char>('0' + exponent % 10));
}

std::string OverflowText(double value) {
  TextBuilder out;
  out.Put('%');
  PutGeneralForm(out, value);
  return out.Take();
}

// The widest field the quick way takes: its digits fit one 64-bit integer.
constexpr int kMaxQuickFieldPositions = 17;

// "00" to "99", two digits a step: the digit string of a coordinate takes five steps.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last count digits of value (leading zeros included) ending just before end;
// returns what is left of value above them.
uint64_t PutDigitsBefore(uint64_t value, int count, char* end) {
  for (; count >= 2; count -= 2) {
    const unsigned pair = static_cast<unsigned>(value % 100);
    value /= 100;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value;
}

// The eight digits of x < 10^8 as characters in one word, the first (most significant) in
// the lowest byte: the halves, quarters and digits are split in all lanes at once, each
// division by 10^k done as a multiplication that is exact in this range.
inline uint64_t EightDigitChars(uint32_t x) {
  const uint64_t abcdEfgh = (x / 10000) | (static_cast<uint64_t>(x % 10000) << 32);
  const uint64_t abEf = ((abcdEfgh * 10486) >> 20) & 0x0000007F0000007FULL;  // n / 100
  const uint64_t abCdEfGh = abEf | ((abcdEfgh - abEf * 100) << 16);
  const uint64_t aCEG = ((abCdEfGh * 103) >> 10) & 0x000F000F000F000FULL;  // n / 10
  const uint64_t digits = aCEG | ((abCdEfGh - aCEG * 10) << 8);
  return digits + 0x3030303030303030ULL;
}

// The four digits of x < 10^4 as characters in one word, the first in the lowest byte: the
// same lane splitting as EightDigitChars from its second step on.
inline uint32_t FourDigitChars(uint32_t x) {
  const uint32_t ab = (x * 5243) >> 19;  // x / 100, exact for x < 43699
  const uint32_t abCd = ab | ((x - ab * 100) << 16);
  const uint32_t aC = ((abCd * 103) >> 10) & 0x000F000FU;  // n / 10 in each lane
  const uint32_t digits = aC | ((abCd - aC * 10) << 8);
  return digits + 0x30303030U;
}

// value / 10^d and value % 10^d, with the divisions of the two pictures' d by constants.
uint64_t SplitDecimals(uint64_t value, int d, uint64_t& decimals) {
  switch (d) {
    case 1:
      decimals = value % 10;
      return value / 10;
    case 7:
      decimals = value % 10000000;
      return value / 10000000;
    default: {
      const uint64_t scale = PowerOfTenInteger(d);
      decimals = value % scale;
      return value / scale;
    }
  }
}

// The field text of the digits when at most 8 stand on either side of the point: each side
// as one word of eight digit characters, stored so that its last digit lands in place, over
// an area of blanks: the decimals first, then the point, then the whole part with its
// leading zeros turned into blanks, then the sign. The text is built with a word of room
// before it, then copied whole (out holds kMaxPictureFieldChars).
size_t PutEightAndEight(uint64_t digits, int before, int d, int blanks, bool negative, char* out) {
  constexpr uint64_t kBlankWord = 0x2020202020202020ULL;
  char area[8 + kMaxPictureFieldChars + 8];
  std::memset(area, ' ', sizeof area);
  char* const text = area + 8;
  const int point = blanks + (negative ? 1 : 0) + before;
  const int length = point + 1 + d;
  uint64_t decimals;
  const uint64_t whole = SplitDecimals(digits, d, decimals);
  const uint64_t decimalChars = EightDigitChars(static_cast<uint32_t>(decimals));
  std::memcpy(text + length - 8, &decimalChars, 8);
  text[point] = '.';
  // The whole part's digits are the word's last `before` bytes (before >= 1).
  const uint64_t digitBytes = ~uint64_t{0} << (8 * (8 - before));
  const uint64_t wholeChars =
      (EightDigitChars(static_cast<uint32_t>(whole)) & digitBytes) | (kBlankWord & ~digitBytes);
  std::memcpy(text + point - 8, &wholeChars, 8);
  if (negative) text[point - before - 1] = '-';
  std::memcpy(out, text, kMaxPictureFieldChars);
  return static_cast<size_t>(length);
}

// Steps 5 to 9 of the fixed conversion for a value of 1 or more (E >= 0): the rounded
// digits come as one integer of exactly N + D digits, with the point set N digits in.
// Returns 0 when the value overflows its field.
size_t FixedTextOfLargeValue(const DecadeScale& scale, bool negative, int room, PictureField field,
                             char* out) {
  const int d = field.hasPoint ? field.fracDigits : 0;
  const int n = d + scale.exponent + 1;  // at most 17 positions: n <= 17
  const RoundedDigits rounded = RoundDigits(scale.y, n);
  const int before = scale.exponent + rounded.carry + 1;
  if (before > room) return 0;
  const uint64_t digits = rounded.carry != 0 ? PowerOfTenInteger(n) : rounded.value;
  // The text is room - before blanks, the sign, the digits before the point, the point,
  // the decimals: always intPositions + 1 + D characters, the sign included.
  const int blanks = room - before;
  if (field.hasPoint && before <= 8 && d <= 8) {
    return PutEightAndEight(digits, before, d, blanks, negative, out);
  }
  for (int i = 0; i < blanks; ++i) out[i] = ' ';
  char* at = out + blanks;
  if (negative) *at++ = '-';
  if (field.hasPoint) {
    const uint64_t whole = PutDigitsBefore(digits, d, at + before + 1 + d);
    at[before] = '.';
    PutDigitsBefore(whole, before, at + before);
    at += before + 1 + d;
  } else {
    PutDigitsBefore(digits, before, at + before);
    at += before;
  }
  return static_cast<size_t>(at - out);
}

// A field of P positions before the point and D decimals with its sizes built in, for a
// value of 1 or more that fits. It follows FixedTextOfLargeValue step by step, so the text
// is the same: the scale is ScaleToDecade's (below 10^8 only 10^4, 10^2 and 10 divide), the
// digits are RoundDigits' in one integer, and the two overflow tests come to one, since the
// digits before the point are never fewer than E + 1. Returns 0 for every other value
// (below 1, zero, not finite, overflowing), which the general way takes.
// The text goes out as two words: the positions before the point (blanks, the sign, the
// whole part's digits) stored at out, then the point and the decimals stored at out + P
// over what the first word left past them; out + P + 8 bytes are written.
template <int P, int D>
[[gnu::always_inline]] inline size_t FitFieldChars(double value, char* out) {
  static_assert(P >= 1 && P <= 8 && D >= 1 && D <= 7);
  constexpr double kFieldLimit = static_cast<double>(kPowersOfTenInteger[P]);
  constexpr uint64_t kBlankWord = 0x2020202020202020ULL;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1 && magnitude < kFieldLimit)) return 0;  // also nan
  const bool negative = value < 0;
  const int room = negative ? P - 1 : P;
  const DecadeScale scale = ScaleToDecadeBelow8(magnitude, P <= 4);
  const int n = D + scale.exponent + 1;  // E <= P - 1 below 10^P, so n <= 15
  const uint64_t digits = RoundedDigitsInteger(scale.y, n);
  const int before = scale.exponent + 1 + (digits == kPowersOfTenInteger[n] ? 1 : 0);
  if (before > room) return 0;
  const uint64_t whole = digits / kPowersOfTenInteger[D];
  const uint64_t decimals = digits % kPowersOfTenInteger[D];

  // The whole part as the last `before` bytes of a word, blanks in front, the sign (a
  // negative value has before <= room <= 7) in the byte before the first digit.
  const uint64_t wholeChars = P <= 4 ? uint64_t{FourDigitChars(static_cast<uint32_t>(whole))} << 32
                                     : EightDigitChars(static_cast<uint32_t>(whole));
  const int shift = 8 * (8 - before);
  const uint64_t digitBytes = ~uint64_t{0} << shift;
  uint64_t lead = (wholeChars & digitBytes) | (kBlankWord & ~digitBytes);
  if (negative) lead ^= uint64_t{' ' ^ '-'} << (shift - 8);
  lead >>= 8 * (8 - P);  // the field's P positions first

  uint64_t tail;  // "." and the D decimals
  if constexpr (D == 1) {
    tail = '.' | (uint64_t{'0'} + decimals) << 8;
  } else {
    tail = (EightDigitChars(static_cast<uint32_t>(decimals)) >> (8 * (8 - D)) << 8) | '.';
  }
  std::memcpy(out, &lead, 8);
  std::memcpy(out + P, &tail, 8);
  return P + 1 + D;
}

size_t CoordinateFieldChars(double value, char* out) {
  const size_t length = coordinate_detail::FitCoordinateChars(value, out);
  return length != 0 ? length : PictureFieldChars(value, kCoordField, out);
}

template <int P, int D>
[[gnu::always_inline]] inline size_t FieldCharsOfInline(double value, char* out) {
  const size_t length = FitFieldChars<P, D>(value, out);
  return length != 0 ? length : PictureFieldChars(value, PictureField{P, D, true}, out);
}

template <int P, int D>
size_t FieldCharsOf(double value, char* out) {
  return FieldCharsOfInline<P, D>(value, out);
}

// A point line's two texts with the quick way of each in line: one call for both, and the
// second value's work free to overlap the first's.
size_t CoordinatePairChars(double first, double second, char* out) {
  return CoordinatePairCharsInline(first, second, out);
}

template <int P, int D>
size_t FieldPairCharsOf(double first, double second, char* out) {
  const size_t firstLength = FieldCharsOfInline<P, D>(first, out);
  return firstLength + FieldCharsOfInline<P, D>(second, out + firstLength);
}

bool SameField(PictureField a, PictureField b) {
  return a.intPositions == b.intPositions && a.fracDigits == b.fracDigits &&
         a.hasPoint == b.hasPoint;
}

size_t CopyText(const std::string& text, char* out) {
  text.copy(out, text.size());
  return text.size();
}

}  // namespace

size_t PictureFieldChars(double value, PictureField field, char* out) {
  if (!std::isfinite(value) || value == 0)
    return CopyText(PictureFieldTextByDigits(value, field), out);
  const bool negative = value < 0;
  const int room = negative ? field.intPositions - 1 : field.intPositions;
  const DecadeScale scale = ScaleToDecadeQuickly(std::fabs(static_cast<long double>(value)));
  if (scale.exponent < 0) return CopyText(PictureFieldTextByDigits(value, field), out);
  if (scale.exponent + 1 <= room) {
    const size_t length = FixedTextOfLargeValue(scale, negative, room, field, out);
    if (length != 0) return length;
  }
  out[0] = '%';
  return 1 + CopyText(GeneralNumberText(value), out + 1);
}

FieldCharsFunction FieldCharsFor(PictureField field) {
  if (SameField(field, kCoordField)) return &CoordinateFieldChars;
  if (SameField(field, kAngleField)) return &FieldCharsOf<6, 1>;
  return nullptr;
}

FieldPairCharsFunction FieldPairCharsFor(PictureField field) {
  if (SameField(field, kCoordField)) return &CoordinatePairChars;
  if (SameField(field, kAngleField)) return &FieldPairCharsOf<6, 1>;
  return nullptr;
}

std::string PictureFieldText(double value, PictureField field) {
  if (field.intPositions + field.fracDigits > kMaxQuickFieldPositions) {
    return PictureFieldTextByDigits(value, field);
  }
  char text[kMaxPictureFieldChars];
  return std::string(text, PictureFieldChars(value, field, text));
}

std::string GeneralNumberText(double value) {
  TextBuilder out;
  PutGeneralForm(out, value);
  return out.Take();
}

std::string PictureFieldTextByDigits(double value, PictureField field) {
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
