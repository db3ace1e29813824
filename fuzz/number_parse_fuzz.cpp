// Any bytes through the text-to-number conversion: nothing crashes, every delivered number
// lies in the range of the type it is delivered as, and a plain decimal asked for as a
// Double lands within one unit in the last place of the correctly rounded value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/float_status.h"
#include "core/run_state.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_entry.h"
#include "text/number_parse.h"

namespace geoshift::fuzzing {
namespace {

constexpr NumberTypeMask kRequests[] = {kAnyNumberType, kInt16Number,  kInt32Number,
                                        kSingleNumber,  kDoubleNumber, kByteNumber};

// Only the errors the conversion names may come out of it: a number out of range (6 at
// 0x9F01) or no scratch memory (7 at 0x7A01).
constexpr LocationCode kOutOfRangeLocation = MakeLocation(0x9F, 1);
constexpr LocationCode kScratchLocation = MakeLocation(0x7A, 1);

bool IsWhole(long double v) { return std::isfinite(v) && v == std::nearbyint(v); }

bool InTypeRange(const ParsedNumber& n) {
  const long double v = n.value;
  switch (n.type) {
    case kInt16Number:
      return IsWhole(v) && v >= -32768.0L && v <= 32767.0L;
    case kInt32Number:
      return IsWhole(v) && v >= -2147483648.0L && v <= 2147483647.0L;
    case kByteNumber:
      return IsWhole(v) && v >= 0 && v <= 255;
    case kSingleNumber:
      return std::isfinite(v) && static_cast<long double>(static_cast<float>(v)) == v;
    case kDoubleNumber:
      return std::isfinite(v) && static_cast<long double>(static_cast<double>(v)) == v;
    default:
      return false;
  }
}

// Doubles in an order where neighbours differ by one: the distance in units in the last
// place. Both zeros map to 0.
int64_t OrderedBits(double d) {
  int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits < 0 ? -(bits & std::numeric_limits<int64_t>::max()) : bits;
}

// Optional sign, digits, at most one point, at least one digit; nothing else (blanks are
// skipped inside a number, which strtod would not do).
bool IsPlainDecimal(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digit = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A plain decimal asked for as a Double: the whole text is read, and the value is within
// one unit in the last place of strtod's. It may fail only where the double range ends.
void CheckPlainDecimal(const std::string& text, std::string_view input) {
  const char* position = text.c_str();
  ParsedNumber n;
  const bool ok = ParseNumber(position, kDoubleNumber, n);
  const double nearest = std::strtod(text.c_str(), nullptr);
  if (!ok) {
    FUZZ_CHECK(std::isinf(nearest) || std::fabs(nearest) == std::numeric_limits<double>::max() ||
                   nearest == 0,
               input);
    return;
  }
  FUZZ_CHECK(n.type == kDoubleNumber, input);
  FUZZ_CHECK(position == text.c_str() + text.size(), input);
  const double got = static_cast<double>(n.value);
  FUZZ_CHECK(static_cast<long double>(got) == n.value, input);
  // Written zero is +0 whatever its sign (a value too small for a double may round to -0).
  if (text.find_first_of("123456789") == std::string::npos) FUZZ_CHECK(!std::signbit(got), input);
  FUZZ_CHECK(std::llabs(OrderedBits(got) - OrderedBits(nearest)) <= 1, input);
}

// Digits and one point made from the input bytes, so the accuracy check runs on every input.
std::string PlainDecimalFrom(std::string_view bytes) {
  std::string text;
  if (!bytes.empty() && (bytes[0] & 1)) text += '-';
  bool point = false;
  for (unsigned char c : bytes) {
    const int k = c % 11;
    if (k < 10) {
      text += static_cast<char>('0' + k);
    } else if (!point) {
      text += '.';
      point = true;
    }
  }
  if (text.empty() || text == "-" || text == "." || text == "-.") text += '0';
  return text;
}

void CheckTextToNumber(std::string_view text, NumberTypeMask finalRequest, std::string_view input) {
  try {
    const ParsedNumber n = TextToNumber(text, finalRequest);
    FUZZ_CHECK(InTypeRange(n), input);
    FUZZ_CHECK(n.type != kByteNumber, input);
    if (finalRequest == kDoubleNumber)
      FUZZ_CHECK(n.type == kDoubleNumber || n.type == kInt16Number, input);
  } catch (const UnhandledRunError& e) {
    FUZZ_CHECK((e.error == kOverflow && e.location == kOutOfRangeLocation) ||
                   (e.error == kOutOfMemory && e.location == kScratchLocation),
               input);
  }
}

}  // namespace
}  // namespace geoshift::fuzzing

namespace geoshift::fuzzing {

void SetUpTarget() { SetWorkingFloatMode(); }

void TryInput(const FuzzInput& in) {
  const std::string_view input = in.whole;
  const NumberTypeMask request = kRequests[in.choice % std::size(kRequests)];
  const std::string text(in.rest);

  const char* position = text.c_str();
  ParsedNumber n;
  if (ParseNumber(position, request, n)) {
    FUZZ_CHECK(position >= text.c_str() && position <= text.c_str() + std::strlen(text.c_str()),
               input);
    FUZZ_CHECK(InTypeRange(n), input);
    if (request != kAnyNumberType)
      FUZZ_CHECK(n.type == request, input);
    else
      FUZZ_CHECK(n.type != kByteNumber, input);
  }

  CheckTextToNumber(text, kAnyNumberType, input);
  CheckTextToNumber(text, kDoubleNumber, input);

  if (IsPlainDecimal(text)) CheckPlainDecimal(text, input);
  CheckPlainDecimal(PlainDecimalFrom(in.rest), input);
}

}  // namespace geoshift::fuzzing
