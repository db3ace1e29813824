#include "numeric/decimal_scan.h"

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
