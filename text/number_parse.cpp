#include "text/number_parse.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/run_state.h"
#include "numeric/decimal_scan.h"

namespace geoshift {

constexpr LocationCode kNumberOutOfRange = MakeLocation(0x9F, 1);
constexpr LocationCode kNoScratchArea = MakeLocation(0x7A, 1);

namespace {

constexpr char kBlank = ' ';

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
  // Nearly every field is a plain decimal up to its blank or the end: scanned in place,
  // with nothing after it that a suffix could be.
  ScannedDecimal plain;
  if (ScanPlainDecimal(text.data(), text.data() + text.size(), plain)) {
    const char* noSuffix = "";
    ParsedNumber result;
    if (!DeliverScanned(plain, noSuffix, request, result)) RaiseError(kOverflow, kNumberOutOfRange);
    return result;
  }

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

}  // namespace geoshift
