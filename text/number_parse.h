#ifndef GEOSHIFT_TEXT_NUMBER_PARSE_H_
#define GEOSHIFT_TEXT_NUMBER_PARSE_H_

#include <cstdint>
#include <string_view>

#include "numeric/decimal_scan.h"

namespace geoshift {

// The type asked of ParseNumber, and the type it delivers.
enum NumberTypeMask : uint32_t {
  kAnyNumberType = 0,  // request only: chosen by the rules of ParseNumber
  kInt16Number = 1,
  kInt32Number = 2,
  kSingleNumber = 4,
  kDoubleNumber = 8,
  kByteNumber = 16,
};

// A number as delivered: its value held exactly in the working precision, and its type.
struct ParsedNumber {
  long double value = 0;
  NumberTypeMask type = kInt16Number;
};

// Reads a number at position in a zero-terminated text and advances position past it
// (a consumed type suffix included). Returns false when no number can be delivered of the
// requested type; raises nothing.
bool ParseNumber(const char*& position, NumberTypeMask request, ParsedNumber& result);

// The number value of a text field. finalRequest is the request handed to ParseNumber at
// the end: kAnyNumberType chooses Int16, Int32, Single or Double by the text, and
// kDoubleNumber asks for a Double whatever the text looks like (coordinates and angles).
// A text that starts no number gives Int16 0; error 6 (0x9F01) when the number is out
// of range.
//
// A Double request tries the fast path first (TryCoordinateDouble, below); every other text
// goes the general way. Inline, so that the read of every coordinate of a map calls the fast
// path straight away.
inline ParsedNumber TextToNumber(std::string_view text,
                                 NumberTypeMask finalRequest = kAnyNumberType);

// TextToNumber's steps for any text: the general way.
ParsedNumber TextToNumberInGeneral(std::string_view text, NumberTypeMask finalRequest);

// TextToNumber's fast path for a Double request, entered from TextToNumber alone: the value
// of a text of a coordinate's shape (an optional sign, at most eight digits, and optionally
// a "." with at most eight more, ending at the text's end or at a blank), read straight to
// the double. Such a text is one the general steps convert, and the double is the one they
// deliver: its digits are M whatever zeros lead them, every fraction digit moves the
// exponent, the scaling takes the same rounded products of the same table entries, and M
// below 10^16 scaled by 10^-8 at the least rounds to a normal double in integers as the
// x87's store rounds it. False, with nothing delivered, for any other text. Reads nothing
// outside the text. Defined beside the general steps, in number_parse.cpp.
bool TryCoordinateDouble(std::string_view text, double& value);

inline ParsedNumber TextToNumber(std::string_view text, NumberTypeMask finalRequest) {
  double coordinate;
  if (finalRequest == kDoubleNumber && TryCoordinateDouble(text, coordinate)) [[likely]] {
    return ParsedNumber{coordinate, kDoubleNumber};
  }
  return TextToNumberInGeneral(text, finalRequest);
}

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_NUMBER_PARSE_H_
