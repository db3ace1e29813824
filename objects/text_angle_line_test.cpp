#include "objects/text_angle_line.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(TextAngleLine, IsAngleOnlyAfterTheIndentation) {
  struct Case {
    std::string_view line;
    bool isAngle;
  };
  const Case cases[] = {
      {"    Angle 30", true},
      {"    Angle  30", true},
      {"      Angle 30", true},    // more blanks after the indentation are dropped too
      {"\t\t\t\tAngle 30", true},  // the four bytes are dropped whatever they are
      {"\tAngle 30", false},       // one tab of indentation takes "Ang" with it
      {"    Angle", false},        // no blank after the word: not the field "Angle "
      {"    angle 30", true},      // in any letter case
      {"    ANGLE 30", true},
      {"    Angles 30", false},
      {"    Justify Center", false},
      {"Text", false},
      {"Angle 30", false},  // the word itself would be dropped
      {"", false},
      {"ab", false},  // shorter than the indentation
      {"    ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTextAngleLine(c.line), c.isAngle) << c.line;
}

}  // namespace
}  // namespace geoshift
