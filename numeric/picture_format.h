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

// The field text of a value by the fixed conversion, digit by digit: right-aligned in
// intPositions + 1 + fracDigits characters when it fits, the general form when it does not,
// "inf" or "nan" when it is not finite.
// Worked examples with "####.#######": 139.7671234567 gives " 139.7671235", -0.00000001
// gives "  -0.0000000", 12345.6 gives " 12345.6", -35000.25 gives "-35000.25". The fixed
// text is intPositions + 1 + fracDigits characters (a field of more than 17 positions is
// not supported); the overflow form is at most 22 characters (sign, 15 digits, ".",
// "E+308").
std::string PictureFieldText(double value, PictureField field);

// The general form of a value that overflows its field: a sign ("-" or a blank) and 15
// significant digits, trailing zeros dropped: 12345.6 gives " 12345.6", 1e20 " 1E+020".
std::string GeneralNumberText(double value);

// The coordinate picture's text of a value that fits it.
inline constexpr size_t kCoordinateFieldChars = 12;
// The most bytes TryCoordinatePairChars writes.
inline constexpr size_t kCoordinatePairRoom = 2 * kCoordinateFieldChars + 1;

// The fast path of the coordinate picture's texts, entered from the point line's print
// alone: the texts of both values of a point line, each of kCoordinateFieldChars bytes, one
// after the other at out, for two values from 1 to below 10^4 in magnitude that fit the
// picture once rounded; each is PictureFieldText(value, kCoordField). False for any other
// pair. out holds kCoordinatePairRoom bytes, any of which may be written.
bool TryCoordinatePairChars(double first, double second, char* out);

}  // namespace geoshift

#endif  // GEOSHIFT_NUMERIC_PICTURE_FORMAT_H_
