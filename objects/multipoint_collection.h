#ifndef GEOSHIFT_OBJECTS_MULTIPOINT_COLLECTION_H_
#define GEOSHIFT_OBJECTS_MULTIPOINT_COLLECTION_H_

#include <string_view>

#include "conversion/driver_state.h"

namespace geoshift {

// The objects made of other objects' parts, moved when the run moves every kind. Called
// with lineText holding the rest of the keyword line and lineCopy the whole line, which is
// copied unchanged, as a region's keyword line is.

// Multipoint n, then n point lines, each moved as a region's point line.
void convertMultipoint(ConversionState& state);
// Collection n, then n parts, each a Region, a Pline or a Multipoint in any order and
// indentation (or a Line, as GDAL writes a polyline part of two points), converted by its
// kind's handler. Between the parts stand their style lines,
// copied unchanged, and their Center lines, moved. A line that begins another object where
// a part is due (the count was more than the parts) stops the run with error 13, and the
// map's end with error 54, as a region's count that is too large does; parts beyond the
// count are left to the data loop, which converts them as objects of their own.
void convertCollection(ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_MULTIPOINT_COLLECTION_H_
