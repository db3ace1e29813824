#ifndef GEOSHIFT_OBJECTS_CENTER_LABEL_H_
#define GEOSHIFT_OBJECTS_CENTER_LABEL_H_

#include "conversion/driver_state.h"

namespace geoshift {

// The lines of an object that hold one point of it, moved when the run moves every kind:
// a region's or polyline's Center line, where MapInfo puts the object's label, and a text's
// label line. Called with lineText holding the rest of the line after its first field and
// lineCopy the whole line. The line is written as it was up to its numbers (its indentation
// and its words in their letter case), then the point mapped in coordPicture, as a point
// line's. A field that is not one number or is missing stops the run with error 13.

// Center x y.
void convertCenterLine(ConversionState& state);
// Label Line <kind> x y: the two words after Label are passed over and written as they were.
void convertLabelLine(ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_CENTER_LABEL_H_
