/*
 * Runs the Rect and Roundrect handlers over a table of short inputs and compares the text written,
 * the lines read and the error raised, if any. One parameterized test serves every row, so a new
 * case needs only a new entry. The plain shift shows the box moving unchanged, while the turn with
 * unequal factors shows that it stays upright and that the rounding takes the smaller factor.
 */
#include "objects/rect_roundrect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/handler_run.h"

namespace geoshift {
namespace {

// Rows fill the fields by position, so a new field belongs at the end with a default.
struct BoxCase {
  const char* name;
  void (*handler)(ConversionState&);
  std::vector<std::string> lines;
  Transformation transformation;
  std::string written;  // when nothing is raised
  // The keyword line counts too: a rounding looked for on the line below makes this 2.
  uint64_t linesRead = 1;
  uint16_t error = 0;  // else the error, its statement and (for error 13) its location
  // In the rows below, 315 is the read of the fourth corner number and 348 that of the rounding.
  uint16_t statement = 0;
  LocationCode location = 0;
};

// gtest finds this overload by the argument's namespace and shows the name when a case fails.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

const Transformation kShift{0, 0, 100, 200};
// Turned a quarter about (1, 1), then X doubled and Y halved, onto (10, 20). The box from
// (0, 0) to (4, 2) has its centre (2, 1) at (1, 0) from (1, 1), turned to (0, 1), stretched
// to (0, 0.5): on (10, 20.5). Its half-sizes 2 and 1 are stretched, not turned: 4 and 0.5.
const Transformation kTurned{1, 1, 10, 20, 90, 2, 0.5};
// Centre (10, 20.5) with half-sizes 4 and 0.5 runs from 6 to 14 and from 20 to 21. The blanks pad
// each number to twelve characters.
const std::string kTurnedBox = "   6.0000000  20.0000000  14.0000000  21.0000000";

const BoxCase kCases[] = {
    {"RectShifted",
     convertRect,
     {"Rect 0 0 4 2"},
     kShift,
     WrittenLines({"Rect  100.0000000 200.0000000 104.0000000 202.0000000"})},
    {"RectTurnedStaysUpright",
     convertRect,
     {"Rect 0 0 4 2"},
     kTurned,
     WrittenLines({"Rect " + kTurnedBox})},
    {"RectGivenUpperRightFirst",
     convertRect,
     {"Rect 4 2 0 0"},
     kTurned,
     WrittenLines({"Rect " + kTurnedBox})},
    {"RectIndentedInSmallLetters",
     convertRect,
     {"  rect   0 0 4 2"},
     kShift,
     WrittenLines({"  rect  100.0000000 200.0000000 104.0000000 202.0000000"})},
    {"RectOfThreeNumbers",
     convertRect,
     {"Rect 0 0 4"},
     kShift,
     "",
     1,
     kTypeMismatch,
     315,
     kMissing},
    {"RectWithAWord",
     convertRect,
     {"Rect 0 0 4 x"},
     kShift,
     "",
     1,
     kTypeMismatch,
     315,
     kNotANumber},
    // The rounding is stretched by the smaller scale factor, 0.5.
    {"RoundrectOnOneLine",
     convertRoundrect,
     {"Roundrect 0 0 4 2 0.5"},
     kTurned,
     WrittenLines({"Roundrect " + kTurnedBox + "   0.2500000"})},
    {"RoundrectWithItsRoundingBelow",
     convertRoundrect,
     {"ROUNDRECT 0 0 4 2", "    0.5"},
     kTurned,
     WrittenLines({"ROUNDRECT " + kTurnedBox + "   0.2500000"}),
     2},
    {"RoundrectShiftedKeepsItsRounding",
     convertRoundrect,
     {"  Roundrect 0 0 4 2 1.5"},
     kShift,
     WrittenLines({"  Roundrect  100.0000000 200.0000000 104.0000000 202.0000000   1.5000000"})},
    {"RoundrectWithAStyleLineBelow",
     convertRoundrect,
     {"Roundrect 0 0 4 2", "    Pen (1,2,0)"},
     kShift,
     "",
     2,
     kTypeMismatch,
     348,
     kNotANumber},
    {"RoundrectEndingTheMapBeforeItsRounding",
     convertRoundrect,
     {"Roundrect 0 0 4 2"},
     kShift,
     "",
     1,
     kReadPastEnd,
     348},
};

class Box : public HandlerTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Box, IsMovedAsTheEllipsesBoxIs) {
  const BoxCase& c = GetParam();
  ExpectRun(Run(c.handler, c.lines, c.transformation),
            {c.written, c.linesRead, c.error, c.statement, c.location});
}

INSTANTIATE_TEST_SUITE_P(Cases, Box, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoxCase>& param) {
                           // gtest needs these names unique and free of blanks and punctuation.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace geoshift
