/*
 * Runs the two handlers for lines holding one point over a table of input lines, and checks either
 * the text written or the place where error 13 stops the run. A row pairs a handler and its line
 * with a transformation; the single parameterized test passes them to Run and gives the outcome to
 * ExpectRun. A further situation of this kind needs just another row.
 */
#include "objects/center_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/handler_run.h"

namespace geoshift {
namespace {

struct PointLineCase {
  const char* name;
  void (*handler)(ConversionState&);
  std::vector<std::string> lines;
  Transformation transformation;
  std::string written;     // when nothing is raised
  // Also selects the outcome: 0 makes the test expect no error, anything else error 13, so a row
  // cannot ask for a different error.
  uint16_t statement = 0;  // else the statement of error 13
  LocationCode location = 0;
};

void PrintTo(const PointLineCase& c, std::ostream* os) { *os << c.name; }

const Transformation kShift{0, 0, 100, 200};
// Turned a quarter about (1, 1), then X doubled and Y halved, onto (10, 20): (2, 1), which is
// (1, 0) from (1, 1), turned to (0, 1), stretched to (0, 0.5), lands on (10, 20.5).
const Transformation kTurned{1, 1, 10, 20, 90, 2, 0.5};
// Projected coordinates too wide for the picture.
const Transformation kMetres{0, 0, 1000, -500};

// In the expected text one blank before the first number is the line's own and the rest is the
// picture's padding: two blanks for 10.0000000, one for 102.0000000. The statement tells how far a
// line got: 401 or 413 is the first number, 403 or 415 the second. So Center 1 2 3 stops at 403,
// where 2 3 is not one number.
const PointLineCase kCases[] = {
    {"CenterShifted",
     convertCenterLine,
     {"    Center 2 3"},
     kShift,
     WrittenLines({"    Center  102.0000000 203.0000000"})},
    {"CenterTurnedAndStretched",
     convertCenterLine,
     {"    Center 2 1"},
     kTurned,
     WrittenLines({"    Center   10.0000000  20.5000000"})},
    // The indentation, the word's letter case and the blank after it are kept; the blanks
    // between the numbers are the cut's.
    {"CenterIndentedByATabInCapitals",
     convertCenterLine,
     {"\tCENTER   2    3"},
     kShift,
     WrittenLines({"\tCENTER  102.0000000 203.0000000"})},
    {"CenterInMetres",
     convertCenterLine,
     {"Center 406547.2 -35000.25"},
     kMetres,
     WrittenLines({"Center  407547.2 -35500.25"})},
    {"CenterOfThreeFields", convertCenterLine, {"Center 1 2 3"}, kShift, "", 403, kNotANumber},
    {"CenterWithAWord", convertCenterLine, {"Center abc 3"}, kShift, "", 401, kNotANumber},
    {"CenterWithACommaPair",
     convertCenterLine,
     {"Center 139.5,35.3"},
     kShift,
     "",
     401,
     kNotANumber},
    {"CenterWithOneNumber", convertCenterLine, {"Center 2"}, kShift, "", 403, kMissing},
    {"CenterAlone", convertCenterLine, {"  Center"}, kShift, "", 401, kMissing},
    {"CenterSeparatedByTabs", convertCenterLine, {"Center\t2\t3"}, kShift, "", 401, kMissing},
    {"LabelLineAsGdalWritesIt",
     convertLabelLine,
     {"  Label Line Simple 10.0 20.0"},
     kShift,
     WrittenLines({"  Label Line Simple  110.0000000 220.0000000"})},
    {"LabelLineOfAnArrowInSmallLetters",
     convertLabelLine,
     {"label line arrow 2 1"},
     kTurned,
     WrittenLines({"label line arrow   10.0000000  20.5000000"})},
    {"LabelLineWithoutItsKind", convertLabelLine, {"Label Line"}, kShift, "", 411, kMissing},
    {"LabelLineWithoutItsPoint",
     convertLabelLine,
     {"Label Line Simple"},
     kShift,
     "",
     413,
     kMissing},
    {"LabelLineWithOneNumber",
     convertLabelLine,
     {"Label Line Simple 1"},
     kShift,
     "",
     415,
     kMissing},
};

class PointOfALine : public HandlerTest, public ::testing::WithParamInterface<PointLineCase> {};

TEST_P(PointOfALine, IsMovedAsAPointAfterTheLinesWordsAsWritten) {
  const PointLineCase& c = GetParam();
  // The 1 is the keyword line itself, as these handlers read no further line. Both arms are
  // uint16_t because a plain 0 would turn the result into an int, which a braced list refuses to
  // narrow.
  ExpectRun(Run(c.handler, c.lines, c.transformation),
            {c.written, 1, c.statement == 0 ? uint16_t{0} : uint16_t{kTypeMismatch}, c.statement,
             c.location});
}

INSTANTIATE_TEST_SUITE_P(Cases, PointOfALine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PointLineCase>& param) {
                           // GoogleTest makes this part of the test's name, so the names must be
                           // unique and hold letters and digits only.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace geoshift
