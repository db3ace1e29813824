#ifndef GEOSHIFT_FIT_CONTROL_POINT_FIT_H_
#define GEOSHIFT_FIT_CONTROL_POINT_FIT_H_

#include <array>
#include <string>
#include <string_view>

#include "fit/control_points.h"
#include "fit/least_squares.h"
#include "fit/residuals.h"
#include "fit/typed_number.h"

namespace geoshift {

// The seven answers in the order the dialogue asks them: old X, old Y, new X, new Y, the
// angle, scale X, scale Y.
using SevenAnswers = std::array<TypedNumber, 7>;

// The fit of a file of control points, from its text to what the converted map will do.
struct ControlPointFit {
  // Why there is no fit: the line of the file (0: none) and what is wrong, with the line's
  // text to quote (empty when there is none). Empty reason when the fit was made.
  ControlPointsProblem problem;
  FitModel model = FitModel::kFull;
  // The least-squares numbers, unrounded by any typing.
  SevenNumbers fitted;
  // Each typed in its shortest form, and the numbers as the dialogue reads those texts:
  // what the conversion uses, and what the residuals are computed from.
  SevenAnswers answers;
  SevenNumbers typed;
  Residuals residuals;
};

// Reads the control points from the text of their file, fits the model and types the
// seven numbers; then the residuals of the numbers as typed, with the conversion's own
// arithmetic.
ControlPointFit FitControlPoints(std::string_view text, FitModel model);

}  // namespace geoshift

#endif  // GEOSHIFT_FIT_CONTROL_POINT_FIT_H_
