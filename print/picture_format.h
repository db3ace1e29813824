#ifndef GEOSHIFT_PRINT_PICTURE_FORMAT_H_
#define GEOSHIFT_PRINT_PICTURE_FORMAT_H_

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
std::string PictureFieldText(double value, PictureField field);

}  // namespace geoshift

#endif  // GEOSHIFT_PRINT_PICTURE_FORMAT_H_
