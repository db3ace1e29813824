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
//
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

// HoldsOneNumber's fast path, entered from it alone: the shape of nearly every field,
// blanks, an optional sign, digits with at most one "." and at least one digit, then
// blanks. A text of that shape holds one number; false for any other text, which the
// general steps then judge. Inline, as every coordinate field of a map is judged: called,
// the judging costs as much as the cut.
inline bool HasPlainNumberShape(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const char* const digits = p;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) ++p;
  bool digit = p != digits;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) ++p;
    digit = digit || p != fraction;
  }
  if (!digit) return false;
  while (p != end && *p == ' ') ++p;
  return p == end;
}

// HoldsOneNumber's steps for any text, which HoldsOneNumber takes when the quick answer
// declines.
bool HoldsOneNumberInGeneral(std::string_view text);

// Whether text holds one number and nothing else: after its leading blanks, a number as
// TextToNumber reads it (a type suffix included, at least one digit), then only blanks. An
// empty text, one of blanks only, one where no number starts ("abc", "-", "."), and one
// with any other byte after its number ("12abc", "139.5,35.3", "2 3") do not, nor does a
// number whose scan fails, out of range (its conversion raises error 6 before it is
// judged). Raises nothing.
// See docs/behaviour.md, "A field that is not a number stops the run".
inline bool HoldsOneNumber(std::string_view text) {
  return HasPlainNumberShape(text) || HoldsOneNumberInGeneral(text);
}

inline ParsedNumber TextToNumber(std::string_view text, NumberTypeMask finalRequest) {
  double coordinate;
  if (finalRequest == kDoubleNumber && TryCoordinateDouble(text, coordinate)) [[likely]]
    return ParsedNumber{coordinate, kDoubleNumber};
  return TextToNumberInGeneral(text, finalRequest);
}

// A field that is to hold one number, read as a Double and judged in one: its value, as
// TextToNumber's Double request gives it (error 6 when out of range), and whether the
// field holds that one number and nothing else (HoldsOneNumber). The coordinate and angle
// fields of the handlers are read so.
struct OneNumber {
  long double value = 0;
  bool holds = false;
};
inline OneNumber TextToOneNumber(std::string_view text);

// Its fast path, entered from TextToOneNumber alone, and by a caller that must know that
// reading a field cannot fail: a text of a coordinate's shape (TryCoordinateDouble) with
// only blanks after the number. Such a text holds one number, and its value is
// TryCoordinateDouble's. False, with nothing delivered, for any other text. Defined beside
// the general steps, in number_parse.cpp.
bool TryPlainCoordinate(std::string_view text, double& value);

inline OneNumber TextToOneNumber(std::string_view text) {
  double coordinate;
  if (TryPlainCoordinate(text, coordinate)) [[likely]]
    return OneNumber{coordinate, true};
  // Converted before it is judged, so that a number out of range is error 6 as ever.
  const long double value = TextToNumberInGeneral(text, kDoubleNumber).value;
  return OneNumber{value, HoldsOneNumber(text)};
}

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_NUMBER_PARSE_H_
