#ifndef GEOSHIFT_OBJECTS_RECT_ROUNDRECT_H_
#define GEOSHIFT_OBJECTS_RECT_ROUNDRECT_H_

#include "conversion/driver_state.h"

namespace geoshift {

// The rectangles, moved when the run moves every kind, as the ellipse's box is moved: the
// centre mapped as a point, the half-sizes stretched by the scale factors, the box kept
// upright, lower-left corner first. Called with lineText holding the rest of the keyword
// line and lineCopy the whole line; the line is written as it was up to its numbers.

// Rect x1 y1 x2 y2.
void convertRect(ConversionState& state);
// Roundrect x1 y1 x2 y2 a, the rounding a on the keyword line or alone on the next (as
// GDAL reads it): a is stretched by the smaller scale factor, and written after the box
// on the keyword line.
void convertRoundrect(ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_RECT_ROUNDRECT_H_
