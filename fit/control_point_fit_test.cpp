/*
 * Runs the whole path from a file's text to the fit, once for a set of points that fits exactly
 * and once for each of several texts that cannot be fitted. The first test follows the numbers
 * through typing and back into the residuals; the second compares the full wording and line of
 * each refusal, so a changed message must be changed here too.
 */
#include "fit/control_point_fit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/float_status.h"

namespace geoshift {
namespace {

// The fit of a file's text: the answers are typed texts the question reads as the numbers
// the residuals use, in the dialogue's order.
TEST(FitControlPoints, TypesTheAnswersAndComputesTheResidualsFromThemAsRead) {
  SetWorkingFloatMode();
  const std::string text =
      "x y x' y'\n"
      "0 0 1 2\n"
      "10 0 11 2   # a shift by (1, 2)\n"
      "\n"
      "0 10 1 12\n"
      "10 10 11 12\n";
  const ControlPointFit fit = FitControlPoints(text, FitModel::kFull);
  ASSERT_EQ(fit.problem.reason, "");
  // The old positions average (5, 5) and their targets (6, 7), for instance (1 + 11 + 1 + 11) / 4
  // = 6; a pure shift leaves the angle 0 and both scales 1.
  const std::vector<std::string> answers = {"5", "5", "6", "7", "0", "1", "1"};
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(fit.answers[i].text, answers[i]) << i;
    EXPECT_EQ(ReadAsTyped(fit.answers[i].text), fit.answers[i].value) << i;
  }
  EXPECT_EQ(fit.typed.newX, 6);
  EXPECT_EQ(fit.typed.scaleY, 1);
  ASSERT_EQ(fit.residuals.points.size(), 4u);
  EXPECT_EQ(fit.residuals.points[0].point.line, 2u);
  EXPECT_EQ(fit.residuals.points[3].point.line, 6u);
  EXPECT_EQ(fit.residuals.rms, 0);
}

// Every way there is no fit says why, with the line of the file when one is the cause.
TEST(FitControlPoints, SaysWhyThereIsNoFit) {
  const struct {
    const char* name;
    std::string text;
    FitModel model;
    size_t line;
    std::string reason;
  } cases[] = {
      {"Malformed", "1 2 3 4\n5 6 7\n", FitModel::kFull, 2, "not four numbers x y x' y'"},
      {"None", "# nothing yet\n", FitModel::kFull, 0,
       "0 control points; the full form needs at least 3 (the similarity, "
       "--fit-model=similarity, needs 2)"},
      {"OneForTheSimilarity", "1 2 3 4\n", FitModel::kSimilarity, 0,
       "1 control point; the similarity needs at least 2"},
      {"TheSamePlace", "1 2 3 4\n1 2 5 6\n1 2 7 7\n", FitModel::kFull, 0,
       "the control points' old positions (x y) are all the same place"},
      {"TargetsTheSamePlace", "1 2 3 4\n2 2 3 4\n", FitModel::kSimilarity, 0,
       "the control points' targets (x' y') are all the same place: the scale would be 0"},
      {"OnOneLine", "0 0 0 0\n1 1 1 2\n2 2 2 4\n", FitModel::kFull, 0,
       "the control points' old positions (x y) lie on one line: the two scales cannot both "
       "be found (the similarity, --fit-model=similarity, fits one)"},
      {"Mirrored", "0 0 0 0\n1 0 1 0\n0 1 0 -1\n1 1 1 -1\n", FitModel::kFull, 0,
       "the best fit needs the scales 1 and -1, and no angle turns them both above 0: the "
       "targets are mirrored, and geoshift has no mirror"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlPointFit fit = FitControlPoints(c.text, c.model);
    EXPECT_EQ(fit.problem.line, c.line);
    EXPECT_EQ(fit.problem.reason, c.reason);
  }
}

}  // namespace
}  // namespace geoshift
