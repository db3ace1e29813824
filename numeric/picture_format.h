#ifndef GEOSHIFT_NUMERIC_PICTURE_FORMAT_H_
#define GEOSHIFT_NUMERIC_PICTURE_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// One numeric field of a number picture: "#" positions before and after the ".".
struct PictureField {
  uint8_t intPositions = 0;
  uint8_t fracDigits = 0;
  bool hasPoint = false;
};

inline constexpr std::string_view kCoordPicture = "####.#######";  // coordPicture
inline constexpr std::string_view kAnglePicture = "######.#";      // anglePicture
inline constexpr PictureField kCoordField{4, 7, true};
inline constexpr PictureField kAngleField{6, 1, true};

// The field text of a value: right-aligned in intPositions + 1 + fracDigits characters
// when it fits, "%" and the general form when it does not, "inf" or "nan" when it is not
// finite.
// Worked examples with "####.#######": 139.7671234567 gives " 139.7671235", -0.00000001
// gives "  -0.0000000", 12345.6 gives "% 12345.6". The fixed text is intPositions + 1 +
// fracDigits characters (a field of more than 17 positions is not supported); the
// overflow form is at most 23 characters ("%", sign, 15 digits, ".", "D+308").
std::string PictureFieldText(double value, PictureField field);

// The longest text PictureFieldChars forms.
inline constexpr size_t kMaxPictureFieldChars = 24;
// The same text into out (at least kMaxPictureFieldChars bytes), for the print path of
// every coordinate; returns its length. Only for fields of at most 17 positions.
size_t PictureFieldChars(double value, PictureField field, char* out);

// For the map's two pictures, PictureFieldChars with the field's sizes built in: the same
// text, formed more quickly. Its out holds at least kMaxPictureFieldChars bytes, and it
// may write any of them past the text. Null for any other field.
using FieldCharsFunction = size_t (*)(double value, char* out);
FieldCharsFunction FieldCharsFor(PictureField field);

// For the same pictures, both values of a point line at once: the text of first, then the
// text of second right after it, each as FieldCharsFor(field) forms it; returns their total
// length. Its out holds at least 2 * kMaxPictureFieldChars bytes, and it may write any of
// them past the texts. Null for any other field.
using FieldPairCharsFunction = size_t (*)(double first, double second, char* out);
FieldPairCharsFunction FieldPairCharsFor(PictureField field);

// The same text formed digit by digit from MakeDigits, which PictureFieldText does in one
// integer for values of 1 and more: the general way, kept for values below 1 and as the
// reference the quicker way is checked against.
std::string PictureFieldTextByDigits(double value, PictureField field);

// The general form of a value that overflows its field: a sign ("-" or a blank) and 15
// significant digits, trailing zeros dropped: 12345.6 gives " 12345.6", 1e20 " 1D+020".
std::string GeneralNumberText(double value);

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_PICTURE_FORMAT_H_
