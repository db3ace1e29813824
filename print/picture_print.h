#ifndef GEOSHIFT_PRINT_PICTURE_PRINT_H_
#define GEOSHIFT_PRINT_PICTURE_PRINT_H_

#include <cstdint>
#include <string_view>

#include "print/line_position.h"

namespace geoshift {

// A picture print statement: BeginPicturePrint, one or two values, EndPicturePrint.
void BeginPicturePrint(uint16_t channel, std::string_view pictureTemplate);
// A stored value (location FUNC 0x5F).
void PrintPictureValue(double value, ItemEnding ending);
// A value computed for the item in working precision (location FUNC 0x60): rounded to
// double first; a value beyond the double range raises error 6 and writes nothing.
void PrintComputedPictureValue(long double value, ItemEnding ending);
void EndPicturePrint();

// PrintPictureValue(first, kStayOnLine) and then PrintPictureValue(second, lastEnding) in
// one call: a point's X and Y, the two items formed in one room of the channel's buffer.
void PrintPictureValuePair(double first, double second, ItemEnding lastEnding);

}  // namespace geoshift

#endif  // GEOSHIFT_PRINT_PICTURE_PRINT_H_
