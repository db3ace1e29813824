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

// TextToNumber's steps for any text, which TextToNumber takes but for a coordinate.
ParsedNumber TextToNumberInGeneral(std::string_view text, NumberTypeMask finalRequest);

// The number value of a text field. finalRequest is the request handed to ParseNumber at
// the end: kAnyNumberType chooses Int16, Int32, Single or Double by the text, and
// kDoubleNumber asks for a Double whatever the text looks like (coordinates and angles).
// A text that starts no number gives Int16 0; error 6 (0x9F01) when the number is out
// of range.
//
// A Double request for a field of a coordinate's shape is read in line, straight to the
// double, with nothing passed back but the value. Such a text is one the general steps
// convert (it starts with a digit, or with a sign or "." that a digit or "." and digit
// follow) and that ScanPlainDecimal takes with the same value; its rounding by the x87 in
// DeliverDouble gives the double that ScanCoordinateDouble's rounding in integers gives.
inline ParsedNumber TextToNumber(std::string_view text,
                                 NumberTypeMask finalRequest = kAnyNumberType) {
  double coordinate;
  if (finalRequest == kDoubleNumber &&
      ScanCoordinateDouble(text.data(), text.data() + text.size(), coordinate)) {
    return ParsedNumber{coordinate, kDoubleNumber};
  }
  return TextToNumberInGeneral(text, finalRequest);
}

// HoldsOneNumber's quick answer for the shape of nearly every field: blanks, an optional
// sign, digits with at most one "." and at least one digit, then blanks. True with the
// answer in holds when the text has that shape (such a text holds one number); false,
// not having answered, for any other text, which the general steps then judge. Inline, as
// every coordinate field of a map is judged: called, the judging costs as much as the cut.
inline bool TryPlainNumberShape(std::string_view text, bool& holds) {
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
  if (p != end) return false;
  holds = true;
  return true;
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
  bool holds = false;
  if (TryPlainNumberShape(text, holds)) [[likely]]
    return holds;
  return HoldsOneNumberInGeneral(text);
}

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_NUMBER_PARSE_H_
