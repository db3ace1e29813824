#ifndef GEOSHIFT_OBJECTS_UPRIGHT_BOX_H_
#define GEOSHIFT_OBJECTS_UPRIGHT_BOX_H_

#include <cstdint>

#include "conversion/driver_state.h"
#include "conversion/statement_forms.h"
#include "core/line_position.h"

namespace geoshift {

// A box given by two opposite corners, moved upright: its centre mapped as a point, its
// half-sizes stretched by the scale factors without turning, and the box rebuilt about the
// new centre, lower-left corner first. The ellipse's box, and the rectangles'.

// The statements of the box's steps, in the order they run.
struct UprightBoxStatements {
  CornerNumberStatements corners;  // each number read
  uint16_t cx, cy, hw, hh;         // the centre and the half-sizes
  uint16_t offX, offY;             // the centre less the old reference point
  uint16_t scaleW, scaleH;         // the half-sizes stretched
  uint16_t mappedX, mappedY;       // the centre mapped
  uint16_t lowerLeft, upperRight;  // each corner printed
};

// Reads the box's four numbers off lineText and writes its two corners in coordPicture
// after whatever the line holds already, the second ending with lastEnding. Leaves the
// centre less the old reference point in cx, cy and the stretched half-sizes in hw, hh.
void MoveUprightBox(ConversionState& state, const UprightBoxStatements& n, ItemEnding lastEnding);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_UPRIGHT_BOX_H_
