#ifndef GEOSHIFT_PRINT_PICTURE_PRINT_H_
#define GEOSHIFT_PRINT_PICTURE_PRINT_H_

#include <cstdint>
#include <string_view>

#include "core/line_position.h"

namespace geoshift {

// A picture print statement: BeginPicturePrint, one or two values, EndPicturePrint.
void BeginPicturePrint(uint16_t channel, std::string_view pictureTemplate);
// A stored value (location FUNC 0x5F).
void PrintPictureValue(double value, ItemEnding ending);
// A value computed for the item in working precision (location FUNC 0x60): rounded to
// double first; a value beyond the double range raises error 6 and writes nothing.
void PrintComputedPictureValue(long double value, ItemEnding ending);
void EndPicturePrint();

// A whole picture print statement of two stored values in one call: BeginPicturePrint,
// PrintPictureValue(first, kStayOnLine), PrintPictureValue(second, lastEnding) and
// EndPicturePrint, the point line of every map point: its fast path first
// (TryPrintPointLine), else those steps.
void PrintPicturePair(uint16_t channel, std::string_view pictureTemplate, double first,
                      double second, ItemEnding lastEnding);

// PrintPicturePair's fast path, entered from it alone: both values of the point line formed
// at once in the channel's output buffer, with every effect of the statement steps. False,
// with nothing done, whenever those steps might do anything else (another template, a
// channel that is not open for output or whose buffer is due to be written out, a value
// that does not fit the coordinate picture or lies below 1 in magnitude).
bool TryPrintPointLine(uint16_t channel, std::string_view pictureTemplate, double first,
                       double second, ItemEnding lastEnding);

}  // namespace geoshift

#endif  // GEOSHIFT_PRINT_PICTURE_PRINT_H_
