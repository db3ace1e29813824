#ifndef GEOSHIFT_OBJECTS_ELLIPSE_TEXT_H_
#define GEOSHIFT_OBJECTS_ELLIPSE_TEXT_H_

#include "conversion/driver_state.h"

namespace geoshift {

// The objects described by an axis-aligned box, which keeps its orientation: only one
// point of it is mapped, and its size is stretched by the scale factors.

// Ellipse x1 y1 x2 y2 on one line: the centre mapped, the half-sizes stretched.
void convertEllipse(ConversionState& state);
// Text and its four lines (string, box, font, angle): the box's first corner mapped, its
// size stretched, the angle turned. A fifth line that is not an angle line is left for the
// data loop; the map's end after the box ends the text as an empty fifth line does.
void convertText(ConversionState& state);
// Whether the data line is a text whose string stands on its keyword line, as in
// Text "label": a first field Text (any letter case), then blanks and a double quote.
// See docs/behaviour.md, "Text with its string on the keyword line".
bool IsTextWithItsStringOnTheKeywordLine(const ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_ELLIPSE_TEXT_H_
