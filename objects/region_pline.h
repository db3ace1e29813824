#ifndef GEOSHIFT_OBJECTS_REGION_PLINE_H_
#define GEOSHIFT_OBJECTS_REGION_PLINE_H_

#include "conversion/driver_state.h"

namespace geoshift {

// The objects made of counted lists of point lines. Both are called by the data loop with
// lineText holding the rest of the keyword line and lineCopy the whole keyword line; they
// copy the keyword and count lines, and write every point line mapped in coordPicture.

// Region n, then n polygons, each a count line m and m point lines.
void convertRegion(ConversionState& state);
// Pline m and m point lines, or Pline Multiple n and n sections like a region's polygons.
void convertPline(ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_REGION_PLINE_H_
