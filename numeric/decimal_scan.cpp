#include "numeric/decimal_scan.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "numeric/powers_of_ten.h"

namespace geoshift {
namespace {

constexpr char kBlank = ' ';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
unsigned DigitValue(char c) { return static_cast<unsigned>(c - '0'); }

// Delivers the text one byte at a time, skipping the blanks before each byte. The current
// byte is *at; a zero byte ends the text and is never passed.
class ByteReader {
 public:
  explicit ByteReader(const char* text) : at_(text) { SkipBlanks(); }
  char Current() const { return *at_; }
  void Advance() {
    if (*at_ != '\0') ++at_;
    SkipBlanks();
  }
  bool FollowsBlank() const { return at_[-1] == kBlank; }
  const char* Position() const { return at_; }

 private:
  void SkipBlanks() {
    while (*at_ == kBlank) ++at_;
  }
  const char* at_;
};

// The significant digits gathered so far: M, ND and the decimal exponent E. The first 19
// digits fit 64 bits (10^19 < 2^64); only longer digit strings need the wide form.
constexpr int kNarrowDigits = 19;

struct DigitAccumulator {
  uint64_t narrow = 0;
  unsigned __int128 wide = 0;
  int digits = 0;
  int64_t exponent = 0;

  // Takes one significant digit; returns false once the digit could no longer be held.
  bool Take(char c) {
    if (digits < kNarrowDigits) {
      narrow = narrow * 10 + DigitValue(c);
    } else if (digits < kMaxSignificantDigits) {
      if (digits == kNarrowDigits) wide = narrow;
      wide = wide * 10 + DigitValue(c);
    } else {
      return false;
    }
    ++digits;
    return true;
  }
  bool IsZero() const { return digits <= kNarrowDigits ? narrow == 0 : wide == 0; }
  unsigned __int128 Value() const { return digits <= kNarrowDigits ? narrow : wide; }
};

// Eight bytes of text as one little-endian word: byte i of the text is bits 8i..8i+7.
constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kWordDigits = 8;

// The bytes from at up to end, at most eight, as a word; the bytes past end read as zero,
// which is no digit. Nothing outside the view is read: a view of eight bytes or more
// (longView) takes its last bytes from the word that ends at end.
[[gnu::always_inline]] inline uint64_t LoadWord(const char* at, const char* end, bool longView) {
  const size_t left = static_cast<size_t>(end - at);
  uint64_t word = 0;
  if (left >= kWordDigits) {
    std::memcpy(&word, at, kWordDigits);
  } else if (longView) {
    if (left == 0) return 0;
    std::memcpy(&word, end - kWordDigits, kWordDigits);
    word >>= 8 * (kWordDigits - left);
  } else {
    for (size_t i = 0; i < left; ++i)
      word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  }
  return word;
}

// The word's bytes less '0': the digits' values where the bytes are digits.
[[gnu::always_inline]] inline uint64_t LessZeroDigit(uint64_t word) {
  return word - '0' * kEachByte;
}

// How many of the word's bytes, from the first, are digits, given the bytes less '0'. A
// byte is no digit when byte - '0' or byte - '0' + 0x76 has its top bit set ('0'..'9'
// give 0..9 and 0x76..0x7F). The borrows and carries of the whole-word arithmetic only run
// towards later bytes, so the first byte flagged is the first byte that is no digit.
[[gnu::always_inline]] inline unsigned LeadingDigitCount(uint64_t lessZero) {
  const uint64_t flags = (lessZero | (lessZero + 0x76 * kEachByte)) & (0x80 * kEachByte);
  return flags == 0 ? kWordDigits : static_cast<unsigned>(__builtin_ctzll(flags)) / 8;
}

// The value of the first count (1..8) bytes of the word, all digits, given the bytes less
// '0'. They are moved to the top, so the word reads as eight digits with leading zeros;
// then neighbouring digits, pairs and quadruples are combined, each step one
// multiplication.
[[gnu::always_inline]] inline uint64_t EightDigitsValue(uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // byte 2i: the two digits 2i, 2i+1
  constexpr uint64_t kPairs = 0x000000FF000000FF;
  constexpr uint64_t kOuterScale = 100 + (uint64_t{1000000} << 32);
  constexpr uint64_t kInnerScale = 1 + (uint64_t{10000} << 32);
  return (((digits & kPairs) * kOuterScale) + (((digits >> 16) & kPairs) * kInnerScale)) >> 32;
}
[[gnu::always_inline]] inline uint64_t DigitsValue(uint64_t lessZero, unsigned count) {
  return EightDigitsValue(lessZero << (8 * (kWordDigits - count)));
}

// The first count (0..8) bytes of a word moved to its top, zeros below them: a run of
// count digits read as eight with leading zeros.
[[gnu::always_inline]] inline uint64_t LeadingBytesOnTop(uint64_t word, unsigned count) {
  // Two shifts by half the distance each: no count of 0 needs a test, as a shift by all
  // 64 bits would.
  const uint64_t half = 4 * (kWordDigits - count);
  return (word << half) << half;
}

// The values of two runs of eight digits at once, each a word of text whose first byte is
// its most significant digit (as LeadingBytesOnTop leaves a run): the low four bits of a
// digit are its value, which no borrow from a sign or a "." next to it can touch. The
// neighbouring digits, pairs and quadruples are combined as in EightDigitsValue, the two
// words side by side in one register.
[[gnu::always_inline]] inline void TwoDigitRunValues(uint64_t first, uint64_t second,
                                                     uint64_t& firstValue, uint64_t& secondValue) {
  const __m128i digits =
      _mm_and_si128(_mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)),
                    _mm_set1_epi8(0x0F));
  // Each 16-bit lane holds the digits a, b (a in the low byte): 10a + b in its low byte.
  const __m128i pairs = _mm_and_si128(
      _mm_add_epi16(_mm_mullo_epi16(digits, _mm_set1_epi16(10)), _mm_srli_epi16(digits, 8)),
      _mm_set1_epi16(0x00FF));
  // 100 p + q of each two pairs in a 32-bit lane, narrowed back to 16 bits (below 10000).
  const __m128i quadruples = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | (1 << 16)));
  const __m128i narrowed = _mm_packs_epi32(quadruples, quadruples);
  // 10000 p + q of each two quadruples: the first word's value, then the second's.
  const __m128i eights = _mm_madd_epi16(narrowed, _mm_set1_epi32(10000 | (1 << 16)));
  const uint64_t both = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  firstValue = static_cast<uint32_t>(both);
  secondValue = both >> 32;
}

// 10^n for the digit counts of one word.
constexpr uint64_t kTenTo[kWordDigits + 1] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};

int LeadingZeros128(unsigned __int128 v) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  if (high != 0) return __builtin_clzll(high);
  return 64 + __builtin_clzll(static_cast<uint64_t>(v));
}

// Step 11: M as a 64-bit significand with its leading bit set. Bits beyond 64 are dropped
// without rounding.
Extended80 NormaliseSignificand(unsigned __int128 m, bool negative) {
  const int width = 128 - LeadingZeros128(m);  // m > 0
  int exponent;                                // the power of two of the leading bit
  uint64_t significand;
  if (width > kExtendedSignificandBits) {
    const int shift = width - kExtendedSignificandBits;
    significand = static_cast<uint64_t>(m >> shift);
    exponent = kExtendedSignificandBits - 1 + shift;
  } else {
    const int shift = kExtendedSignificandBits - width;
    significand = static_cast<uint64_t>(m) << shift;
    exponent = kExtendedSignificandBits - 1 - shift;
  }
  return Extended80{significand, static_cast<uint16_t>(exponent + kExtendedExponentBias), negative};
}

// Step 12: one rounded multiplication per set bit of |t|, largest power first. The table
// holds 10^(2^b) at index 8 - b; only the set bits are visited.
Extended80 ScaleByPowerOfTen(Extended80 x, int t) {
  static_assert(kPowersOfTen[0].k == 256 && kPowersOfTen[kPowerOfTenEntries - 1].k == 1);
  unsigned bits = static_cast<unsigned>(t < 0 ? -t : t);
  while (bits != 0) {
    const int b = 31 - __builtin_clz(bits);
    bits &= ~(1u << b);
    const int i = kPowerOfTenEntries - 1 - b;
    x = MultiplyRounded(x, t > 0 ? BigPowerOfTen(i) : SmallPowerOfTen(i));
  }
  return x;
}

// The bit of each byte of the sixteen from at, by class: bit i for byte i.
struct SixteenByteClasses {
  unsigned digits;
  unsigned points;
};

[[gnu::always_inline]] inline SixteenByteClasses ClassifySixteenBytes(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // '0'..'9' less '0' are 0..9: the bytes that their unsigned minimum with 9 leaves alone.
  const __m128i lessZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(lessZero, _mm_set1_epi8(9)), lessZero);
  return SixteenByteClasses{
      static_cast<unsigned>(_mm_movemask_epi8(digits)),
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))),
  };
}

// One step of the scaling by 10^-kDecimals, as ScaleByPowerOfTen makes it on the bare
// significand with the exponent (of the leading bit) as a plain integer: table entry
// kIndex is multiplied when its power is one of the decimals' bits.
template <unsigned kDecimals, int kIndex>
[[gnu::always_inline]] inline uint64_t ScaleStep(uint64_t significand, int& exponent) {
  constexpr PowerOfTenEntry kEntry = kPowersOfTen[kIndex];
  if constexpr ((kDecimals & static_cast<unsigned>(kEntry.k)) != 0) {
    exponent += int{kEntry.smallExponent} - kExtendedExponentBias + 1;
    significand = MultiplySignificandsRounded(significand, kEntry.smallSignificand, exponent);
  }
  return significand;
}

// A coordinate's value from the integer digits' and the decimals' values: M, its
// normalisation as NormaliseSignificand makes it, ScaleByPowerOfTen's products (the same,
// in the same order, the table entries as constants) and the rounding to double, which for M below
// 10^16 scaled by 10^-8 at the least always lies in the range of normal doubles.
template <unsigned kDecimals>
double CoordinateFromDigits(uint64_t integerValue, uint64_t decimalsValue, bool negative) {
  static_assert(kDecimals <= kWordDigits);
  const uint64_t m = integerValue * kTenTo[kDecimals] + decimalsValue;
  if (m == 0) return 0;  // +0, whatever the sign
  const int shift = __builtin_clzll(m);
  uint64_t significand = m << shift;
  int exponent = kExtendedSignificandBits - 1 - shift;
  constexpr int kFirst = kPowerOfTenEntries - 4;  // 10^-8
  static_assert(kPowersOfTen[kFirst].k == 8);
  significand = ScaleStep<kDecimals, kFirst>(significand, exponent);
  significand = ScaleStep<kDecimals, kFirst + 1>(significand, exponent);
  significand = ScaleStep<kDecimals, kFirst + 2>(significand, exponent);
  significand = ScaleStep<kDecimals, kFirst + 3>(significand, exponent);
  return RoundInRangeToDouble(significand, exponent, negative);
}

// CoordinateFromDigits by the number of decimals, each with its own constants.
template <unsigned kDecimals>
bool DeliverCoordinate(uint64_t integerValue, uint64_t decimalsValue, bool negative,
                       double& value) {
  value = CoordinateFromDigits<kDecimals>(integerValue, decimalsValue, negative);
  return true;
}
using CoordinateDelivery = bool (*)(uint64_t, uint64_t, bool, double&);
constexpr CoordinateDelivery kCoordinateFromDigits[kWordDigits + 1] = {
    DeliverCoordinate<0>, DeliverCoordinate<1>, DeliverCoordinate<2>,
    DeliverCoordinate<3>, DeliverCoordinate<4>, DeliverCoordinate<5>,
    DeliverCoordinate<6>, DeliverCoordinate<7>, DeliverCoordinate<8>,
};

// Step 8: the exponent digits after a letter, accumulated as a 32-bit value that wraps
// (only an exponent of ten or more digits wraps).
int32_t ReadExponent(ByteReader& reader) {
  reader.Advance();
  bool negative = false;
  if (reader.Current() == '+' || reader.Current() == '-') {
    negative = reader.Current() == '-';
    reader.Advance();
  }
  uint32_t value = 0;
  while (IsDigit(reader.Current())) {
    value = value * 10u + DigitValue(reader.Current());
    reader.Advance();
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace

bool ScanPlainDecimal(const char* begin, const char* end, ScannedDecimal& result) {
  const char* at = begin;
  bool negative = false;
  if (at != end && (*at == '-' || *at == '+')) {
    negative = *at == '-';
    ++at;
  }
  // A number starts with a digit or a "."; leading zeros give no significant digit.
  if (at == end || !(*at == '.' || IsDigit(*at))) return false;
  while (at != end && *at == '0') ++at;
  // More than 19 digits wrap m, but such a text is left to the full scan anyway.
  uint64_t m = 0;
  const char* digitsStart = at;
  for (; at != end && IsDigit(*at); ++at) m = m * 10 + DigitValue(*at);
  int64_t digits = at - digitsStart;
  int64_t exponent = digits;
  if (at != end && *at == '.') {
    ++at;
    if (digits == 0) {
      const char* zerosStart = at;
      while (at != end && *at == '0') ++at;
      exponent = -(at - zerosStart);
    }
    const char* fractionStart = at;
    for (; at != end && IsDigit(*at); ++at) m = m * 10 + DigitValue(*at);
    digits += at - fractionStart;
  }
  // The number ends at a blank or at the end; whatever else follows (an exponent letter,
  // a second ".", a suffix) is the full scan's, and so are more than 19 digits.
  if ((at != end && *at != kBlank) || digits > kNarrowDigits) return false;
  exponent -= digits;
  if (exponent < -kLargestScaleExponent) return false;
  result.precision = digits < kLongDigitCount ? PrecisionClass::kShort : PrecisionClass::kLong;
  result.value =
      m == 0 ? Extended80{}
             : ScaleByPowerOfTen(NormaliseSignificand(m, negative), static_cast<int>(exponent));
  return true;
}

bool ScanCoordinateDouble(const char* begin, const char* end, double& value) {
  const char* at = begin;
  if (at == end) return false;
  const bool negative = *at == '-';
  if (negative || *at == '+') ++at;
  // The integer digits, leading zeros included: they add nothing to M.
  const bool longView = end - begin >= static_cast<ptrdiff_t>(kWordDigits);
  const uint64_t integerWord = LessZeroDigit(LoadWord(at, end, longView));
  const unsigned integerDigits = LeadingDigitCount(integerWord);
  at += integerDigits;
  // The fraction digits: every one of them moves the exponent, zero or not.
  uint64_t fractionWord = 0;
  unsigned fractionDigits = 0;
  if (at != end && *at == '.') {
    ++at;
    fractionWord = LessZeroDigit(LoadWord(at, end, longView));
    fractionDigits = LeadingDigitCount(fractionWord);
    at += fractionDigits;
  }
  // No digit at all ("", "-", ".", "+."), or a ninth digit of either run, or anything but
  // a blank after the number: the text is not of this shape.
  if (integerDigits + fractionDigits == 0 || (at != end && *at != kBlank)) return false;
  const uint64_t integerValue = integerDigits == 0 ? 0 : DigitsValue(integerWord, integerDigits);
  const uint64_t fractionValue =
      fractionDigits == 0 ? 0 : DigitsValue(fractionWord, fractionDigits);
  return kCoordinateFromDigits[fractionDigits](integerValue, fractionValue, negative, value);
}

bool ScanCoordinateDoubleAhead(const char* begin, const char* end, double& value) {
  const size_t length = static_cast<size_t>(end - begin);
  const SixteenByteClasses classes = ClassifySixteenBytes(begin);
  // The first byte is read even of an empty view; the number's end then lies past the
  // view, and the text is not taken.
  const bool negative = begin[0] == '-';
  const unsigned start = negative || begin[0] == '+' ? 1 : 0;
  // The runs of digits end at the first byte that is no digit, by the sixteenth at the
  // latest. The bytes past the view are classified too; a number whose end lies past the
  // view is not taken.
  const unsigned others = ~classes.digits;
  const unsigned point = static_cast<unsigned>(__builtin_ctz(others & (~0u << start)));
  const unsigned decimalsStart = point + ((classes.points >> point) & 1);
  const unsigned stop = static_cast<unsigned>(__builtin_ctz(others & (~0u << decimalsStart)));
  const unsigned integerDigits = point - start;
  const unsigned decimals = stop - decimalsStart;
  // The number ends at the view's end or at a blank in the view. It has a digit, at most
  // eight integer digits with the sign, so that the decimals' word lies in the sixteen
  // bytes, and at most eight decimals.
  const bool ended = stop == length || (stop < length && begin[stop] == kBlank);
  const bool shaped = ended && decimalsStart <= kWordDigits && decimals <= kWordDigits &&
                      integerDigits + decimals != 0;
  if (!shaped) [[unlikely]]
    return ScanCoordinateDouble(begin, end, value);

  uint64_t integerWord;
  uint64_t decimalsWord;
  std::memcpy(&integerWord, begin + start, sizeof integerWord);
  std::memcpy(&decimalsWord, begin + decimalsStart, sizeof decimalsWord);
  uint64_t integerValue;
  uint64_t decimalsValue;
  TwoDigitRunValues(LeadingBytesOnTop(integerWord, integerDigits),
                    LeadingBytesOnTop(decimalsWord, decimals), integerValue, decimalsValue);
  return kCoordinateFromDigits[decimals](integerValue, decimalsValue, negative, value);
}

ScanStatus ScanDecimal(const char*& position, ScannedDecimal& result) {
  ByteReader reader(position);
  DigitAccumulator acc;

  // Step 1: the sign.
  bool negative = false;
  if (reader.Current() == '-' || reader.Current() == '+') {
    negative = reader.Current() == '-';
    reader.Advance();
  }

  // Step 2: a "." or leading zeros start a number without giving a significant digit.
  bool started = false;
  if (reader.Current() == '.') {
    started = true;
  } else if (reader.Current() == '0') {
    started = true;
    while (reader.Current() == '0') reader.Advance();
  }

  // Step 3: integer digits; those past the 28th only move the exponent.
  int64_t droppedIntegerDigits = 0;
  while (IsDigit(reader.Current())) {
    if (!acc.Take(reader.Current())) ++droppedIntegerDigits;
    reader.Advance();
  }
  acc.exponent = droppedIntegerDigits + acc.digits;

  // Steps 4 and 5: fraction digits; leading fraction zeros of a number without significant
  // integer digits only move the exponent.
  if (reader.Current() == '.') {
    reader.Advance();
    if (acc.digits == 0) {
      while (reader.Current() == '0') {
        --acc.exponent;
        reader.Advance();
      }
    }
    while (IsDigit(reader.Current())) {
      acc.Take(reader.Current());
      reader.Advance();
    }
  }

  // Step 6: the number is now M * 10^E.
  acc.exponent -= acc.digits;

  // Step 7.
  if (acc.digits == 0 && !started) return ScanStatus::kNoNumber;

  // Step 8: an exponent letter counts only when no blank stands before it.
  int32_t writtenExponent = 0;
  const char letter = reader.Current();
  if ((letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') &&
      !reader.FollowsBlank()) {
    result.precision =
        (letter == 'E' || letter == 'e') ? PrecisionClass::kExponentE : PrecisionClass::kExponentD;
    writtenExponent = ReadExponent(reader);
  } else {
    result.precision =
        acc.digits < kLongDigitCount ? PrecisionClass::kShort : PrecisionClass::kLong;
  }

  // Step 9: zero is +0 whatever its sign and exponent.
  if (acc.IsZero()) {
    result.value = Extended80{};
    position = reader.Position();
    return ScanStatus::kOk;
  }

  // Step 10: the range of the scale factors.
  const int64_t t = int64_t{writtenExponent} + acc.exponent;
  if (t > kLargestScaleExponent) return ScanStatus::kOverflow;
  if (t < -kLargestScaleExponent) return ScanStatus::kUnderflow;

  // Steps 11 and 12.
  result.value =
      ScaleByPowerOfTen(NormaliseSignificand(acc.Value(), negative), static_cast<int>(t));

  // Steps 13 and 14.
  position = reader.Position();
  return ScanStatus::kOk;
}

}  // namespace geoshift
