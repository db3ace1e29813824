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

// The same scan for the shape nearly every coordinate has: an optional sign, digits with
// at most one ".", at most 19 significant digits and no exponent letter, ending at end or
// at a blank. It reads the bytes once, without the blank skipping, and delivers exactly
// what ScanDecimal delivers for the text up to that blank. Returns false, having delivered
// nothing, for any other text: ScanDecimal must then be asked.
bool ScanPlainDecimal(const char* begin, const char* end, ScannedDecimal& result);

// The value as a double for the shape of a coordinate field: an optional sign, at most
// eight digits, and optionally a "." with at most eight more, ending at end or at a blank.
// For such a text the digits are M whatever zeros lead them and every fraction digit
// moves the exponent, so the 80-bit value is the one ScanPlainDecimal delivers; it lies
// below 10^16 and, unless zero, from 10^-8 on, so it rounds to a normal double. Returns
// false, having delivered nothing, for any other text.
bool ScanCoordinateDouble(const char* begin, const char* end, double& value);

// How many bytes from a field's first byte ScanCoordinateDoubleAhead may read, whatever
// the field's end: the room a cut field is copied into holds far more, and a std::string's
// buffer never holds fewer (its capacity is at least 15, and its terminator follows).
inline constexpr int kCoordinateReadAhead = 16;

// ScanCoordinateDouble for a caller that guarantees kCoordinateReadAhead readable bytes
// from begin: the same result and the same value for every text. A coordinate that ends
// (its blank, or end) within those bytes is read from one 16-byte load with no test of
// where the view ends before each byte; the bytes past end are read but decide nothing.
// Any other text is left to ScanCoordinateDouble.
bool ScanCoordinateDoubleAhead(const char* begin, const char* end, double& value);

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_DECIMAL_SCAN_H_
