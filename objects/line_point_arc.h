#ifndef GEOSHIFT_OBJECTS_LINE_POINT_ARC_H_
#define GEOSHIFT_OBJECTS_LINE_POINT_ARC_H_

#include "conversion/driver_state.h"

namespace geoshift {

// The objects whose numbers stand on the keyword line itself. Each is called by the data
// loop with lineText holding the rest of the keyword line, writes one new line (the keyword
// and the numbers in their pictures) and reads nothing further.

// Line x1 y1 x2 y2: both end points mapped.
void convertLine(ConversionState& state);
// Point x y.
void convertPoint(ConversionState& state);
// Arc x1 y1 x2 y2 a b: both box corners mapped, both angles turned.
void convertArc(ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_LINE_POINT_ARC_H_
