#ifndef GEOSHIFT_NUMERIC_DECIMAL_SCAN_H_
#define GEOSHIFT_NUMERIC_DECIMAL_SCAN_H_

#include <cstdint>

#include "numeric/extended80.h"

namespace geoshift {

// How precisely a scanned number was written; ParseNumber's choice of type rests on it.
enum class PrecisionClass : uint8_t {
  kExponentE = 1,  // an exponent letter E or e
  kExponentD = 2,  // an exponent letter D or d
  kShort,          // no letter, fewer than 8 significant digits
  kLong,           // no letter, 8 or more significant digits
};

enum class ScanStatus : uint8_t {
  kOk,
  kNoNumber,   // no digit, "." or "0" started a number
  kOverflow,   // decimal exponent sum of 512 or more
  kUnderflow,  // decimal exponent sum of -512 or less
};

// At most this many significant digits are gathered; 10^28 < 2^94 fits the 96-bit M.
inline constexpr int kMaxSignificantDigits = 28;
// Precision class short ends below this many significant digits.
inline constexpr int kLongDigitCount = 8;

struct ScannedDecimal {
  Extended80 value;
  PrecisionClass precision = PrecisionClass::kShort;
};

// Reads a decimal number from a zero-terminated text: blanks are skipped before every byte
// read, the significant digits are gathered exactly, normalised to 64 bits and scaled by
// the powers of ten with one rounded 80-bit multiplication per table entry. On success
// position is left at the byte that ended the number. Raises nothing; on failure position
// and result are unspecified.
ScanStatus ScanDecimal(const char*& position, ScannedDecimal& result);

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_DECIMAL_SCAN_H_
