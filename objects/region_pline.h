#ifndef GEOSHIFT_OBJECTS_REGION_PLINE_H_
#define GEOSHIFT_OBJECTS_REGION_PLINE_H_

#include "conversion/driver_state.h"

namespace geoshift {

// The objects made of counted lists of point lines. Both are called by the data loop with
// lineText holding the rest of the keyword line and lineCopy the whole keyword line; they
// copy the keyword and count lines, and write every point line mapped in coordPicture.

// Region n, then n polygons, each a count line m and m point lines.
void convertRegion(ConversionState& state);
// Pline m and m point lines, or Pline Multiple n and n sections like a region's polygons,
// or Pline alone with its count line below it, as one section.
void convertPline(ConversionState& state);
// Whether the data line is a polyline whose count stands on the next line: Pline alone (any
// letter case, blanks before and after it aside). The data loop's cut has left keyword.
// See docs/behaviour.md, "Pline with its count on the next line".
bool IsPlineWithItsCountBelow(const ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_REGION_PLINE_H_
