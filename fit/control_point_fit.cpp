/*
 * Takes the text of a control-point file through reading, fitting, typing and measuring, in that
 * order. The first stage that fails puts its reason in the result's problem and ends the work, so
 * an empty reason is the sign of success. The residuals are measured from the numbers as read back
 * from their typed texts, not from the unrounded fit, so they include the effect of typing.
 */
#include "fit/control_point_fit.h"

#include <optional>

namespace geoshift {

namespace {

std::string TooFewPoints(size_t count, FitModel model) {
  const std::string needed = std::to_string(LeastControlPoints(model));
  std::string reason = std::to_string(count) + (count == 1 ? " control point" : " control points");
  if (model == FitModel::kSimilarity) return reason + "; the similarity needs at least " + needed;
  return reason + "; the full form needs at least " + needed +
         " (the similarity, --fit-model=similarity, needs 2)";
}

// Why a fit failed, as the message says it.
// See docs/behaviour.md, "A fit needs points that determine it".
std::string FailureReason(const LeastSquaresFit& fit, size_t count, FitModel model) {
  // Called only for a failed fit: kNone would give an empty reason, which reads as success.
  switch (fit.failure) {
    case FitFailure::kNone:
      break;
    case FitFailure::kTooFewPoints:
      return TooFewPoints(count, model);
    case FitFailure::kOldPointsTheSame:
      return "the control points' old positions (x y) are all the same place";
    case FitFailure::kNewPointsTheSame:
      return "the control points' targets (x' y') are all the same place: the scale would be 0";
    case FitFailure::kOnOneLine:
      return "the control points' old positions (x y) lie on one line: the two scales cannot "
             "both be found (the similarity, --fit-model=similarity, fits one)";
    case FitFailure::kNoPositiveScales:
      // The scales are read from a fit that failed, so the numbers must be filled in for this
      // failure too.
      return "the best fit needs the scales " + ShortestTypedNumber(fit.numbers.scaleX).text +
             " and " + ShortestTypedNumber(fit.numbers.scaleY).text +
             ", and no angle turns them both above 0: the targets are mirrored, and geoshift "
             "has no mirror";
  }
  return {};
}

std::array<double, 7> InOrder(const SevenNumbers& n) {
  return {n.oldX, n.oldY, n.newX, n.newY, n.angleDeg, n.scaleX, n.scaleY};
}

// The inverse of InOrder: both must keep the same order, or a scale would be read as an angle.
SevenNumbers FromOrder(const SevenAnswers& a) {
  return {a[0].value, a[1].value, a[2].value, a[3].value, a[4].value, a[5].value, a[6].value};
}

}  // namespace

ControlPointFit FitControlPoints(std::string_view text, FitModel model) {
  ControlPointFit result;
  result.model = model;
  const ControlPointsReading reading = ReadControlPoints(text);
  if (!reading.problem.reason.empty()) {
    // Copied whole to keep the line and its text; the later failures concern all the points and
    // leave the line at 0.
    result.problem = reading.problem;
    return result;
  }
  const LeastSquaresFit fit = FitSevenNumbers(reading.points, model);
  if (fit.failure != FitFailure::kNone) {
    result.problem.reason = FailureReason(fit, reading.points.size(), model);
    return result;
  }
  result.fitted = fit.numbers;
  const std::array<double, 7> numbers = InOrder(fit.numbers);
  for (size_t i = 0; i < numbers.size(); ++i) result.answers[i] = ShortestTypedNumber(numbers[i]);
  result.typed = FromOrder(result.answers);
  const std::optional<Residuals> residuals =
      ResidualsOf(reading.points, RunTransform(result.typed));
  // By now the fitted numbers and answers are filled in, so only the reason tells that they are
  // not to be used.
  if (!residuals) {
    result.problem.reason =
        "the fitted transformation moves a control point out of the range "
        "of numbers (the conversion would stop with error 6)";
    return result;
  }
  result.residuals = *residuals;
  return result;
}

}  // namespace geoshift
