/*
 * Checks the fit report as whole texts, so a changed blank, digit or key fails a test. The options
 * and the note are tested on answers built by hand, while the two reports share one real fit of
 * four points, small enough to check on paper. The expected doubles are compared to their last
 * digit.
 */
#include "cli/fit_report.h"

#include <string>

#include <gtest/gtest.h>

#include "core/float_status.h"

namespace geoshift {
namespace {

// Sets the texts alone; the value and the exact flag of each answer keep their defaults.
SevenAnswers Answers(const std::array<const char*, 7>& texts) {
  SevenAnswers answers;
  for (size_t i = 0; i < texts.size(); ++i) answers[i].text = texts[i];
  return answers;
}

// The options spell the numbers as the command line reads them, one scale when both are
// the same.
TEST(FitOptions, SpellTheAnswersAsTheCommandLineTakesThem) {
  // The spelling passes through untouched: "1E-3" is not rewritten as 0.001.
  EXPECT_EQ(FitOptions(Answers({"139.5", "35.3", "-0.0032", "1E-3", "-30", "2", "0.5"})),
            (std::vector<std::string>{"--from=139.5,35.3", "--to=-0.0032,1E-3", "--angle=-30",
                                      "--scale=2,0.5"}));
  EXPECT_EQ(FitOptions(Answers({"0", "0", "1", "2", "0", "1.5", "1.5"})).back(), "--scale=1.5");
}

// A fit of a person's lines and its JSON object, the whole text of each.
TEST(FitReport, TheLinesAndTheJsonObjectOfAFit) {
  SetWorkingFloatMode();
  // The old points centre on (5, 5) and the targets on (6, 28.5 / 4 = 7.125), which become the
  // from and to pairs. The 12.5 in the last line keeps a similarity from fitting exactly, so there
  // are residuals to show.
  const ControlPointFit fit = FitControlPoints(
      "0 0 1 2\n10 0 11 2\n0 10 1 12\n10 10 11 12.5 # a little off\n", FitModel::kSimilarity);
  // An assertion that ends the test, because the reports below index the residuals of a fit that
  // was made.
  ASSERT_EQ(fit.problem.reason, "");
  // The squared distances are 0, 0.03125, 0.03125 and 0.0625; their mean is 0.03125, whose root is
  // the RMS of 0.177.
  EXPECT_EQ(FitReportText(fit, "pts.txt"),
            "Fitted to 4 control points of pts.txt (the similarity: one scale):\n"
            "  old X    5\n"
            "  old Y    5\n"
            "  new X    6\n"
            "  new Y    7.125\n"
            "  angle    0.7073193684518998\n"
            "  scale X  1.0125771575539317\n"
            "  scale Y  1.0125771575539317\n"
            "Options: --from=5,5 --to=6,7.125 --angle=0.7073193684518998 "
            "--scale=1.0125771575539317\n"
            "Residuals (the target less where the conversion puts the point):\n"
            "    line   x   y  x'    y'      dx      dy  distance\n"
            "       1   0   0   1     2       0       0         0\n"
            "       2  10   0  11     2  -0.125  -0.125     0.177\n"
            "       3   0  10   1    12   0.125  -0.125     0.177\n"
            "       4  10  10  11  12.5       0    0.25      0.25\n"
            "RMS 0.177, largest 0.25 at line 4 (10 10)\n");
  EXPECT_EQ(
      FitReportJson(fit, "pts.txt"),
      "{\"control_points\":\"pts.txt\",\"model\":\"similarity\",\"count\":4,\"answers\":[\"5\","
      "\"5\",\"6\",\"7.125\",\"0.7073193684518998\",\"1.0125771575539317\",\"1.0125771575539317\"],"
      "\"transformation\":{\"from\":[5,5],\"to\":[6,7.125],\"angle\":0.7073193684518998,\"scale\":["
      "1.0125771575539317,1.0125771575539317]},\"options\":[\"--from=5,5\",\"--to=6,7.125\",\"--"
      "angle=0.7073193684518998\",\"--scale=1.0125771575539317\"],"
      "\"residuals\":["
      "{\"line\":1,\"old\":[0,0],\"target\":[1,2],\"fitted\":[1,2],\"residual\":[0,0],\"distance\":"
      "0},"
      "{\"line\":2,\"old\":[10,0],\"target\":[11,2],\"fitted\":[11.125,2.125],\"residual\":[-0.125,"
      "-0.125],\"distance\":0.1767766952966369},"
      "{\"line\":3,\"old\":[0,10],\"target\":[1,12],\"fitted\":[0.8750000000000001,12.125],"
      "\"residual\":[0.12499999999999989,-0.125],\"distance\":0.1767766952966368},"
      "{\"line\":4,\"old\":[10,10],\"target\":[11,12.5],\"fitted\":[11,12.25],\"residual\":[0,0.25]"
      ",\"distance\":0.25}],\"rms\":0.17677669529663687,\"largest\":"
      "{\"line\":4,\"old\":[10,10],\"distance\":0.25}}\n");
}

// A number no text reads back as exactly is named with the fitted value and what is typed
// instead; a fit typed exactly has no note.
TEST(FitReport, TheNoteOfANumberTypedInexactly) {
  ControlPointFit fit;
  fit.answers = Answers({"1", "2", "3", "4", "5", "6", "7"});
  // Holds only while an answer counts as exact by default, since the helper does not set the flag.
  EXPECT_EQ(InexactAnswersNote(fit, "geoshift: --fit: p"), "");
  fit.fitted.angleDeg = 5.000000000000001;
  // The flag alone brings the note about. Its last two fives come from different fields: the typed
  // text, then the value that text reads as.
  fit.answers[4] = {"5", 5.0, false};
  EXPECT_EQ(InexactAnswersNote(fit, "geoshift: --fit: p"),
            "geoshift: --fit: p: no answer the dialogue reads gives the fitted angle "
            "5.000000000000001 exactly: 5 gives the nearest, 5\n");
}

}  // namespace
}  // namespace geoshift
