/*
 * Moves a box through its centre and half-sizes instead of its corners, so a turn carries the
 * centre along but never tilts the sides. Each step works on what earlier ones left in the shared
 * state, which fixes their order. The caller supplies the statement numbers, so several kinds of
 * object can share the steps.
 */
#include "objects/upright_box.h"

#include <cmath>

#include "conversion/statement_forms.h"
#include "conversion/transform.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "numeric/picture_format.h"

namespace geoshift {

void MoveUprightBox(ConversionState& state, const UprightBoxStatements& n, ItemEnding lastEnding) {
  const TransformParams& t = state.transform;
  ReadCornerNumbers(state, n.corners);
  Statement(n.cx);
  state.cx = StoreDouble((static_cast<long double>(state.x1) + state.x2) / 2);
  Statement(n.cy);
  state.cy = StoreDouble((static_cast<long double>(state.y1) + state.y2) / 2);
  Statement(n.hw);
  // The absolute difference makes the corners' order irrelevant: x of 4 and 0 gives 2, as 0 and 4
  // does.
  state.hw = StoreDouble(std::fabs(static_cast<long double>(state.x1) - state.x2) / 2);
  Statement(n.hh);
  state.hh = StoreDouble(std::fabs(static_cast<long double>(state.y1) - state.y2) / 2);
  Statement(n.offX);
  state.cx = StoreDouble(static_cast<long double>(state.cx) - t.oldX);
  Statement(n.offY);
  state.cy = StoreDouble(static_cast<long double>(state.cy) - t.oldY);
  Statement(n.scaleW);
  state.hw = StoreDouble(static_cast<long double>(state.hw) * t.scaleX);
  Statement(n.scaleH);
  state.hh = StoreDouble(static_cast<long double>(state.hh) * t.scaleY);
  Statement(n.mappedX);
  // Both mapped values need both offsets, so cx and cy must not be overwritten between these two
  // steps.
  state.mappedX = MappedX(t, state.cx, state.cy);
  Statement(n.mappedY);
  state.mappedY = MappedY(t, state.cx, state.cy);
  Statement(n.lowerLeft);
  ComputedPicturePair(kCoordPicture, static_cast<long double>(state.mappedX) - state.hw,
                      static_cast<long double>(state.mappedY) - state.hh, ItemEnding::kStayOnLine);
  Statement(n.upperRight);
  ComputedPicturePair(kCoordPicture, static_cast<long double>(state.mappedX) + state.hw,
                      static_cast<long double>(state.mappedY) + state.hh, lastEnding);
}

}  // namespace geoshift
