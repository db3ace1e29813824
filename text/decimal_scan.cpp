#include "text/decimal_scan.h"

#include <cstddef>
#include <cstring>

#include "text/powers_of_ten.h"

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
// which is no digit. Nothing outside [begin, end) is read: a view of eight bytes or more
// takes its last bytes from the word that ends at end.
[[gnu::always_inline]] inline uint64_t LoadWord(const char* begin, const char* at, const char* end) {
  const size_t left = static_cast<size_t>(end - at);
  uint64_t word = 0;
  if (left >= kWordDigits) {
    std::memcpy(&word, at, kWordDigits);
  } else if (end - begin >= static_cast<ptrdiff_t>(kWordDigits)) {
    if (left == 0) return 0;
    std::memcpy(&word, end - kWordDigits, kWordDigits);
    word >>= 8 * (kWordDigits - left);
  } else {
    for (size_t i = 0; i < left; ++i) word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  }
  return word;
}

// How many of the word's bytes, from the first, are digits. A byte is no digit when
// byte - '0' or byte + 0x46 has its top bit set ('0'..'9' give 0..9 and 0x76..0x7F). The
// borrows and carries of the whole-word arithmetic only run towards later bytes, so the
// first byte flagged is the first byte that is no digit.
[[gnu::always_inline]] inline unsigned LeadingDigitCount(uint64_t word) {
  const uint64_t flags = ((word - '0' * kEachByte) | (word + 0x46 * kEachByte)) & (0x80 * kEachByte);
  return flags == 0 ? kWordDigits : static_cast<unsigned>(__builtin_ctzll(flags)) / 8;
}

// The value of the first count (1..8) bytes of the word, all digits. They are moved to the
// top, so the word reads as eight digits with leading zeros; then neighbouring digits,
// pairs and quadruples are combined, each step one multiplication.
[[gnu::always_inline]] inline uint64_t DigitsValue(uint64_t word, unsigned count) {
  uint64_t digits = (word - '0' * kEachByte) << (8 * (kWordDigits - count));
  digits = digits * 10 + (digits >> 8);  // byte 2i: the two digits 2i, 2i+1
  constexpr uint64_t kPairs = 0x000000FF000000FF;
  constexpr uint64_t kOuterScale = 100 + (uint64_t{1000000} << 32);
  constexpr uint64_t kInnerScale = 1 + (uint64_t{10000} << 32);
  return (((digits & kPairs) * kOuterScale) + (((digits >> 16) & kPairs) * kInnerScale)) >> 32;
}

// 10^n for the digit counts of one word.
constexpr uint64_t kTenTo[kWordDigits + 1] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};

// Reads the digits from at on, a word at a time, into m (as m * 10 + digit for each) and
// leaves at past them; returns how many there were. It gives up reading once more than 19
// have been read: m has then wrapped and the caller leaves the text to the full scan.
[[gnu::always_inline]] inline int64_t ReadDigits(const char* begin, const char*& at, const char* end, uint64_t& m) {
  int64_t total = 0;
  unsigned count;
  do {
    const uint64_t word = LoadWord(begin, at, end);
    count = LeadingDigitCount(word);
    if (count == 0) break;
    m = m * kTenTo[count] + DigitsValue(word, count);
    at += count;
    total += count;
  } while (count == kWordDigits && total <= kNarrowDigits);
  return total;
}

int LeadingZeros128(unsigned __int128 v) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  if (high != 0) return __builtin_clzll(high);
  return 64 + __builtin_clzll(static_cast<uint64_t>(v));
}

// Step 11: M as a 64-bit significand with its leading bit set. Bits beyond 64 are dropped
// without rounding.
Extended80 NormaliseSignificand(unsigned __int128 m, bool negative) {
  const int width = 128 - LeadingZeros128(m);  // m > 0
  int exponent;  // the power of two of the leading bit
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
  return Extended80{significand, static_cast<uint16_t>(exponent + kExtendedExponentBias),
                    negative};
}

// Step 11 for an M of at most 64 bits, as NormaliseSignificand gives it: only left shifts.
Extended80 NormaliseNarrow(uint64_t m, bool negative) {
  const int shift = __builtin_clzll(m);  // m > 0
  return Extended80{m << shift,
                    static_cast<uint16_t>(kExtendedSignificandBits - 1 - shift + kExtendedExponentBias),
                    negative};
}

// Step 12: one rounded multiplication per set bit of |t|, largest power first. The table
// holds 10^(2^b) at index 8 - b. The bits are tested one by one in that order, unrolled:
// nearly every exponent is below 32 in magnitude, so the four largest are passed over with
// one test, and for a file written with one number of decimals every test goes the same way.
[[gnu::always_inline]] inline Extended80 ScaleByPowerOfTen(Extended80 x, int t) {
  static_assert(kPowersOfTen[0].k == 256 && kPowersOfTen[kPowerOfTenEntries - 1].k == 1);
  constexpr int kFirstSmallEntry = 4;  // 10^16: entries from here on cover |t| < 32
  static_assert(kPowersOfTen[kFirstSmallEntry].k == 16);
  const unsigned bits = static_cast<unsigned>(t < 0 ? -t : t);
  const bool up = t > 0;
  if (bits >= 2u * kPowersOfTen[kFirstSmallEntry].k) [[unlikely]] {
    for (int i = 0; i < kFirstSmallEntry; ++i) {
      if ((bits & static_cast<unsigned>(kPowersOfTen[i].k)) != 0)
        x = MultiplyRounded(x, up ? BigPowerOfTen(i) : SmallPowerOfTen(i));
    }
  }
#pragma GCC unroll 5
  for (int i = kFirstSmallEntry; i < kPowerOfTenEntries; ++i) {
    if ((bits & static_cast<unsigned>(kPowersOfTen[i].k)) != 0)
      x = MultiplyRounded(x, up ? BigPowerOfTen(i) : SmallPowerOfTen(i));
  }
  return x;
}

// Step 12 for t = -count, count at most 8: the same multiplications as ScaleByPowerOfTen,
// in the same order, for the fraction of a coordinate.
[[gnu::always_inline]] inline Extended80 ScaleDown(Extended80 x, unsigned count) {
  constexpr int kFirstEntry = kPowerOfTenEntries - 4;  // 10^-8
  static_assert(kPowersOfTen[kFirstEntry].k == 8);
#pragma GCC unroll 4
  for (int i = kFirstEntry; i < kPowerOfTenEntries; ++i) {
    if ((count & static_cast<unsigned>(kPowersOfTen[i].k)) != 0) x = MultiplyRounded(x, SmallPowerOfTen(i));
  }
  return x;
}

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
  uint64_t m = 0;
  int64_t digits = ReadDigits(begin, at, end, m);
  if (digits > kNarrowDigits) return false;
  int64_t exponent = digits;
  if (at != end && *at == '.') {
    ++at;
    if (digits == 0) {
      const char* zerosStart = at;
      while (at != end && *at == '0') ++at;
      exponent = -(at - zerosStart);
    }
    digits += ReadDigits(begin, at, end, m);
  }
  // The number ends at a blank or at the end; whatever else follows (an exponent letter,
  // a second ".", a suffix) is the full scan's, and so are more than 19 digits.
  if ((at != end && *at != kBlank) || digits > kNarrowDigits) return false;
  exponent -= digits;
  if (exponent < -kLargestScaleExponent) return false;
  result.precision = digits < kLongDigitCount ? PrecisionClass::kShort : PrecisionClass::kLong;
  result.value = m == 0 ? Extended80{}
                        : ScaleByPowerOfTen(NormaliseNarrow(m, negative), static_cast<int>(exponent));
  return true;
}

bool ScanCoordinateDouble(const char* begin, const char* end, double& value) {
  const char* at = begin;
  if (at == end) return false;
  const bool negative = *at == '-';
  if (negative || *at == '+') ++at;
  // The integer digits, leading zeros included: they add nothing to M.
  uint64_t word = LoadWord(begin, at, end);
  const unsigned integerDigits = LeadingDigitCount(word);
  uint64_t m = integerDigits == 0 ? 0 : DigitsValue(word, integerDigits);
  at += integerDigits;
  // The fraction digits: every one of them moves the exponent, zero or not.
  unsigned fractionDigits = 0;
  if (at != end && *at == '.') {
    ++at;
    word = LoadWord(begin, at, end);
    fractionDigits = LeadingDigitCount(word);
    if (fractionDigits != 0) m = m * kTenTo[fractionDigits] + DigitsValue(word, fractionDigits);
    at += fractionDigits;
  }
  // No digit at all ("", "-", ".", "+."), or a ninth digit of either run, or anything but
  // a blank after the number: the text is not of this shape.
  if (integerDigits + fractionDigits == 0 || (at != end && *at != kBlank)) return false;
  if (m == 0) {
    value = 0;  // +0, whatever the sign
    return true;
  }
  return RoundToNormalDouble(ScaleDown(NormaliseNarrow(m, negative), fractionDigits), value);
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
    result.precision = (letter == 'E' || letter == 'e') ? PrecisionClass::kExponentE
                                                        : PrecisionClass::kExponentD;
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
  result.value = ScaleByPowerOfTen(NormaliseSignificand(acc.Value(), negative), static_cast<int>(t));

  // Steps 13 and 14.
  position = reader.Position();
  return ScanStatus::kOk;
}

}  // namespace geoshift
