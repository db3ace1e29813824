/*
 * Checks the three predicates that tell apart the lines of a text object. Angle and option lines
 * run through tables whose loops go on after a mismatch and print the line that failed, while the
 * font line has single expectations.
 */
#include "objects/text_angle_line.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(TextAngleLine, IsAngleAfterAnyIndentation) {
  struct Case {
    std::string_view line;
    bool isAngle;
  };
  // The keyword is compared with its blank, six bytes in all, so a tab straight after the word is
  // refused although tabs are accepted as indentation.
  const Case cases[] = {
      {"    Angle 30", true},
      {"    Angle  30", true},
      {"      Angle 30", true},
      {"\t\t\t\tAngle 30", true},
      {"\tAngle 30", true},  // a tab of indentation, as another writer gives
      {"  Angle 30", true},
      {"Angle 30", true},    // no indentation at all
      {"    Angle", false},  // no blank after the word: not the field "Angle "
      {"    Angle\t30", false},
      {"    angle 30", true},  // in any letter case
      {"    ANGLE 30", true},
      {"    Angles 30", false},
      {"    Justify Center", false},
      {"Text", false},
      {"", false},
      {"ab", false},
      {"    ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTextAngleLine(c.line), c.isAngle) << c.line;
}

TEST(TextOptionLine, IsSpacingOrJustifyAfterAnyIndentation) {
  struct Case {
    std::string_view line;
    bool isOption;
  };
  // The first word must match whole: a tab ends it in the Justify Left row, while Spacings has one
  // letter too many.
  const Case cases[] = {
      {"    Justify Center", true},
      {"    Spacing 1.5", true},
      {"\tJUSTIFY Right", true},
      {"spacing 2", true},
      {"  Justify", true},
      {"    Justify\tLeft", true},
      {"    Justified Left", false},
      {"    Spacings 2", false},
      {"    Angle 30", false},
      {"    Font (\"Arial\",0,9,0)", false},
      {"", false},
      {"Point 1 2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTextOptionLine(c.line), c.isOption) << c.line;
}

TEST(TextFontLine, IsFontAfterAnyIndentation) {
  EXPECT_TRUE(IsTextFontLine("    Font (\"Arial\",0,9,0)"));
  EXPECT_TRUE(IsTextFontLine("\tFONT (\"Arial\",0,9,0)"));
  EXPECT_TRUE(IsTextFontLine("font(\"Arial\",0,9,0)"));
  // A line that ends right after the word passes on its size alone, before any following byte is
  // looked at.
  EXPECT_TRUE(IsTextFontLine("    Font"));
  EXPECT_FALSE(IsTextFontLine("    Fonts (\"Arial\",0,9,0)"));
  EXPECT_FALSE(IsTextFontLine("Region 1"));
  EXPECT_FALSE(IsTextFontLine("    Angle 30"));
  EXPECT_FALSE(IsTextFontLine(""));
}

}  // namespace
}  // namespace geoshift
