#include "text/number_parse.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "core/run_state.h"
#include "numeric/decimal_scan.h"
#include "numeric/extended80.h"
#include "numeric/powers_of_ten.h"

namespace geoshift {

constexpr LocationCode kNumberOutOfRange = MakeLocation(0x9F, 1);
constexpr LocationCode kNoScratchArea = MakeLocation(0x7A, 1);

namespace {

constexpr char kBlank = ' ';

// TryCoordinateDouble's pieces: the digits of a coordinate read eight bytes at a time, and
// its value scaled and rounded in integers as the general steps do it in 80 bits.

// Eight bytes of text as one little-endian word: byte i of the text is bits 8i..8i+7.
constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kWordDigits = 8;

// The bytes from at up to end, at most eight, as a word; the bytes past end read as zero,
// which is no digit. Nothing outside the view is read: a view of eight bytes or more
// (longView) takes its last bytes from the word that ends at end.
inline uint64_t LoadWord(const char* at, const char* end, bool longView) {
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
inline uint64_t LessZeroDigit(uint64_t word) { return word - '0' * kEachByte; }

// How many of the word's bytes, from the first, are digits, given the bytes less '0'. A
// byte is no digit when byte - '0' or byte - '0' + 0x76 has its top bit set ('0'..'9'
// give 0..9 and 0x76..0x7F). The borrows and carries of the whole-word arithmetic only run
// towards later bytes, so the first byte flagged is the first byte that is no digit.
inline unsigned LeadingDigitCount(uint64_t lessZero) {
  const uint64_t flags = (lessZero | (lessZero + 0x76 * kEachByte)) & (0x80 * kEachByte);
  return flags == 0 ? kWordDigits : static_cast<unsigned>(__builtin_ctzll(flags)) / 8;
}

// The value of the first count (1..8) bytes of the word, all digits, given the bytes less
// '0'. They are moved to the top, so the word reads as eight digits with leading zeros;
// then neighbouring digits, pairs and quadruples are combined, each step one
// multiplication.
inline uint64_t EightDigitsValue(uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // byte 2i: the two digits 2i, 2i+1
  constexpr uint64_t kPairs = 0x000000FF000000FF;
  constexpr uint64_t kOuterScale = 100 + (uint64_t{1000000} << 32);
  constexpr uint64_t kInnerScale = 1 + (uint64_t{10000} << 32);
  return (((digits & kPairs) * kOuterScale) + (((digits >> 16) & kPairs) * kInnerScale)) >> 32;
}
inline uint64_t DigitsValue(uint64_t lessZero, unsigned count) {
  return EightDigitsValue(lessZero << (8 * (kWordDigits - count)));
}

// 10^n for the digit counts of one word.
constexpr uint64_t kTenTo[kWordDigits + 1] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};

// One step of the scaling by 10^-kDecimals, as ScaleByPowerOfTen makes it on the bare
// significand with the exponent (of the leading bit) as a plain integer: table entry
// kIndex is multiplied when its power is one of the decimals' bits.
template <unsigned kDecimals, int kIndex>
inline uint64_t ScaleStep(uint64_t significand, int& exponent) {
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
using CoordinateFromDigitsFunction = double (*)(uint64_t, uint64_t, bool);
constexpr CoordinateFromDigitsFunction kCoordinateFromDigits[kWordDigits + 1] = {
    CoordinateFromDigits<0>, CoordinateFromDigits<1>, CoordinateFromDigits<2>,
    CoordinateFromDigits<3>, CoordinateFromDigits<4>, CoordinateFromDigits<5>,
    CoordinateFromDigits<6>, CoordinateFromDigits<7>, CoordinateFromDigits<8>,
};

// A value's nearest integer (ties to even) and whether it is whole, for the integer types.
struct IntegerPart {
  bool fits = false;  // |x| < 2^63: beyond that no integer type here can hold it
  bool whole = false;
  int64_t nearest = 0;
};

IntegerPart SplitInteger(const Extended80& x) {
  IntegerPart part;
  if (x.IsZero()) {
    part.fits = part.whole = true;
    return part;
  }
  const int exponent = x.UnbiasedExponent();
  if (exponent > 62) return part;
  part.fits = true;
  constexpr uint64_t kHalf = kExtendedLeadingBit;  // the fraction's weight 1/2 bit
  uint64_t magnitude = 0;
  uint64_t fraction;  // bit 63 weighs 1/2
  if (exponent >= 0) {
    magnitude = x.significand >> (63 - exponent);
    fraction = x.significand << (exponent + 1);
  } else if (exponent == -1) {
    fraction = x.significand;
  } else {
    fraction = 1;  // below one half: rounds to 0 and is not whole
  }
  part.whole = fraction == 0;
  if (fraction > kHalf || (fraction == kHalf && (magnitude & 1) != 0)) ++magnitude;
  part.nearest = x.negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return part;
}

// Whether x rounds beyond the largest finite value of a binary format with the given
// significand precision and largest exponent. The midpoint between the largest finite
// value and the next power of two rounds up (the largest value's significand is odd).
bool RoundsBeyondRange(const Extended80& x, int precision, int maxExponent) {
  if (x.IsZero()) return false;
  const int exponent = x.UnbiasedExponent();
  const uint64_t midpoint = ~uint64_t{0} - ((uint64_t{1} << (63 - precision)) - 1);
  return exponent > maxExponent || (exponent == maxExponent && x.significand >= midpoint);
}

bool BeyondDouble(const Extended80& x) { return RoundsBeyondRange(x, 53, 1023); }
bool BeyondSingle(const Extended80& x) { return RoundsBeyondRange(x, 24, 127); }

// One rounding from the 80-bit value, to nearest with ties to even; results below the
// normal range become subnormal or zero. The range is checked first, so no overflow flag
// is left behind for a later floating-point check.
// See docs/behaviour.md, "A refused number leaves no flag behind".
long double RoundedToDouble(const Extended80& x) { return static_cast<double>(ToLongDouble(x)); }
long double RoundedToSingle(const Extended80& x) { return static_cast<float>(ToLongDouble(x)); }

bool Deliver(ParsedNumber& result, NumberTypeMask type, long double value) {
  result.value = value;
  result.type = type;
  return true;
}

bool DeliverDouble(const Extended80& x, ParsedNumber& result) {
  if (BeyondDouble(x)) return false;
  return Deliver(result, kDoubleNumber, RoundedToDouble(x));
}

bool DeliverSingle(const Extended80& x, ParsedNumber& result) {
  if (BeyondSingle(x)) return false;
  return Deliver(result, kSingleNumber, RoundedToSingle(x));
}

bool DeliverInteger(const Extended80& x, NumberTypeMask type, int64_t low, int64_t high,
                    ParsedNumber& result) {
  const IntegerPart part = SplitInteger(x);
  if (!part.fits || part.nearest < low || part.nearest > high) return false;
  return Deliver(result, type, static_cast<long double>(part.nearest));
}

constexpr int64_t kInt16Low = -32768, kInt16High = 32767;
constexpr int64_t kInt32Low = -2147483648LL, kInt32High = 2147483647LL;
constexpr int64_t kByteLow = 0, kByteHigh = 255;

// Request 0: the type follows from the exponent letter, a type suffix, or the value.
bool DeliverChosenType(const ScannedDecimal& scan, const char*& position, ParsedNumber& result) {
  const Extended80& x = scan.value;
  if (scan.precision == PrecisionClass::kExponentE) return DeliverSingle(x, result);
  if (scan.precision == PrecisionClass::kExponentD) return DeliverDouble(x, result);

  const IntegerPart part = SplitInteger(x);
  auto wholeIn = [&part](int64_t low, int64_t high) {
    return part.fits && part.whole && part.nearest >= low && part.nearest <= high;
  };
  if (*position == '&') {
    ++position;
    if (wholeIn(kInt32Low, kInt32High))
      return Deliver(result, kInt32Number, static_cast<long double>(part.nearest));
    return DeliverDouble(x, result);
  }
  if (*position == '%') {
    ++position;
    if (wholeIn(kInt16Low, kInt16High))
      return Deliver(result, kInt16Number, static_cast<long double>(part.nearest));
  }
  if (*position == '!') {
    ++position;
    return DeliverSingle(x, result);
  }
  if (*position == '#') {
    ++position;
    return DeliverDouble(x, result);
  }

  if (wholeIn(kInt16Low, kInt16High))
    return Deliver(result, kInt16Number, static_cast<long double>(part.nearest));
  if (wholeIn(kInt32Low, kInt32High))
    return Deliver(result, kInt32Number, static_cast<long double>(part.nearest));
  if (scan.precision == PrecisionClass::kShort && !BeyondSingle(x)) return DeliverSingle(x, result);
  return DeliverDouble(x, result);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit's value in the base, or -1 when the byte is no digit of it.
int RadixDigit(char c, int base) {
  int digit = -1;
  if (c >= '0' && c <= '9')
    digit = c - '0';
  else if (c >= 'A' && c <= 'F')
    digit = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    digit = c - 'a' + 10;
  return digit < base ? digit : -1;
}

// &H and &O numbers: digits accumulated in double arithmetic; always a Double. A text of
// so many digits that the value leaves the double range would become infinite, which
// nothing after this may carry, so it is out of range like any other number.
// See docs/behaviour.md, "A radix number past the double range is out of range".
ParsedNumber RadixNumber(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    const int digit = RadixDigit(c, base);
    if (digit < 0) break;
    value = value * base + digit;
  }
  if (std::isinf(value)) RaiseError(kOverflow, kNumberOutOfRange);
  return ParsedNumber{value, kDoubleNumber};
}

// The conversion proper on the number that starts the text: it ends at the first blank, as
// if every blank of a copy had been made a zero byte. Short texts use a scratch area on the
// stack; only a longer one takes memory.
constexpr size_t kScratchSize = 512;

// The scanned number as the requested type; position is where the scan ended, where a
// type suffix may follow (a zero byte when none can).
bool DeliverScanned(const ScannedDecimal& scan, const char*& position, NumberTypeMask request,
                    ParsedNumber& result) {
  const Extended80& x = scan.value;
  switch (request) {
    case kDoubleNumber:
      return DeliverDouble(x, result);
    case kSingleNumber:
      return DeliverSingle(x, result);
    case kInt32Number:
      return DeliverInteger(x, kInt32Number, kInt32Low, kInt32High, result);
    case kInt16Number:
      return DeliverInteger(x, kInt16Number, kInt16Low, kInt16High, result);
    case kByteNumber:
      return DeliverInteger(x, kByteNumber, kByteLow, kByteHigh, result);
    case kAnyNumberType:
      return DeliverChosenType(scan, position, result);
  }
  return false;
}

ParsedNumber ConvertNumber(std::string_view text, NumberTypeMask request) {
  const size_t blank = text.find(kBlank);
  const std::string_view number = text.substr(0, blank);

  char scratch[kScratchSize];
  std::string longScratch;
  char* copy = scratch;
  if (number.size() >= kScratchSize) {
    try {
      longScratch.assign(number.size() + 1, '\0');
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory, kNoScratchArea);
      return ParsedNumber{};  // only while an error is already being handled
    }
    copy = longScratch.data();
  }
  std::memcpy(copy, number.data(), number.size());
  copy[number.size()] = '\0';

  const char* position = copy;
  ParsedNumber result;
  if (!ParseNumber(position, request, result)) RaiseError(kOverflow, kNumberOutOfRange);
  return result;
}

}  // namespace

bool ParseNumber(const char*& position, NumberTypeMask request, ParsedNumber& result) {
  const char* at = position;
  ScannedDecimal scan;
  if (ScanDecimal(at, scan) != ScanStatus::kOk) return false;
  const bool delivered = DeliverScanned(scan, at, request, result);
  if (delivered) position = at;
  return delivered;
}

ParsedNumber TextToNumberInGeneral(std::string_view text, NumberTypeMask finalRequest) {
  const ParsedNumber zero{0, kInt16Number};
  const size_t start = text.find_first_not_of(kBlank);
  if (start == std::string_view::npos) return zero;  // empty, or blanks only
  const std::string_view rest = text.substr(start);
  const char first = rest[0];
  const char second = rest.size() > 1 ? rest[1] : '\0';

  if (IsDigit(first)) return ConvertNumber(rest, finalRequest);
  if (first == '+' || first == '-') {
    if (IsDigit(second) || second == '.') return ConvertNumber(rest, finalRequest);
    return zero;
  }
  if (first == '.') {
    if (IsDigit(second)) return ConvertNumber(rest, finalRequest);
    return zero;
  }
  if (first == '&' && rest.size() > 2) {
    if (second == 'H' || second == 'h') return RadixNumber(rest.substr(2), 16);
    if (second == 'O' || second == 'o') return RadixNumber(rest.substr(2), 8);
  }
  return zero;
}

bool HoldsOneNumberInGeneral(std::string_view text) {
  // Step 1: the number is what stands from the first byte that is not a blank up to the
  // next blank, and after it only blanks may follow.
  const size_t start = text.find_first_not_of(kBlank);
  if (start == std::string_view::npos) return false;
  const std::string_view rest = text.substr(start);
  const std::string_view number = rest.substr(0, rest.find(kBlank));
  if (rest.find_first_not_of(kBlank, number.size()) != std::string_view::npos) return false;

  // Step 2: a number starts there as TextToNumber sees one.
  const char first = number[0];
  const char second = number.size() > 1 ? number[1] : '\0';
  if (first == '&') {
    int base = 0;
    if (second == 'H' || second == 'h') base = 16;
    if (second == 'O' || second == 'o') base = 8;
    if (base == 0 || number.size() < 3) return false;
    for (const char c : number.substr(2)) {
      if (RadixDigit(c, base) < 0) return false;
    }
    return true;
  }
  const bool signed_ = first == '+' || first == '-';
  const std::string_view unsignedPart = number.substr(signed_ ? 1 : 0);
  if (unsignedPart.empty()) return false;
  const size_t mantissaDigits = unsignedPart.find_first_not_of("0123456789.");
  if (unsignedPart.substr(0, mantissaDigits).find_first_of("0123456789") ==
      std::string_view::npos) {
    return false;  // "-", ".", "-.", ".E5": no digit
  }

  // Step 3: the scan takes the whole number, a type suffix after it included.
  char scratch[kScratchSize];
  std::string longScratch;
  char* copy = scratch;
  if (number.size() >= kScratchSize) {
    longScratch.assign(number.size() + 1, '\0');
    copy = longScratch.data();
  }
  std::memcpy(copy, number.data(), number.size());
  copy[number.size()] = '\0';
  const char* at = copy;
  ScannedDecimal scan;
  if (ScanDecimal(at, scan) != ScanStatus::kOk) return false;
  ParsedNumber ignored;
  DeliverChosenType(scan, at, ignored);  // moves past a type suffix, delivered or not
  return *at == '\0';
}

namespace {

// TryCoordinateDouble's steps: where the number ends in text (at its end or at a blank),
// or null when text is not of a coordinate's shape.
[[gnu::always_inline]] inline const char* ReadCoordinate(std::string_view text, double& value) {
  const char* at = text.data();
  const char* const end = at + text.size();
  if (at == end) return nullptr;
  const bool negative = *at == '-';
  if (negative || *at == '+') ++at;
  // The integer digits, leading zeros included: they add nothing to M.
  const bool longView = text.size() >= kWordDigits;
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
  if (integerDigits + fractionDigits == 0 || (at != end && *at != kBlank)) return nullptr;
  const uint64_t integerValue = integerDigits == 0 ? 0 : DigitsValue(integerWord, integerDigits);
  const uint64_t fractionValue =
      fractionDigits == 0 ? 0 : DigitsValue(fractionWord, fractionDigits);
  value = kCoordinateFromDigits[fractionDigits](integerValue, fractionValue, negative);
  return at;
}

}  // namespace

bool TryCoordinateDouble(std::string_view text, double& value) {
  return ReadCoordinate(text, value) != nullptr;
}

bool TryPlainCoordinate(std::string_view text, double& value) {
  const char* const end = text.data() + text.size();
  double read;
  const char* at = ReadCoordinate(text, read);
  if (at == nullptr) return false;
  while (at != end && *at == kBlank) ++at;
  if (at != end) return false;
  value = read;
  return true;
}

}  // namespace geoshift
