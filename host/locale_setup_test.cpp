/*
 * Checks the two questions about codesets, one answered from a locale's name alone and the other
 * by a trial conversion of Japanese text, so neither test sets a locale.
 */
#include "host/locale_setup.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(LocaleNameIsUtf8, ReadsTheCodesetAfterTheDot) {
  struct Case {
    const char* name;
    bool utf8;
  };
  // For "de_DE.UTF-8@euro" the dot is at 5 and the @ at 11, so the five characters from 6 are
  // compared.
  const Case cases[] = {
      {"ja_JP.UTF-8", true},
      {"en_US.utf8", true},
      {"C.UTF-8", true},
      {"de_DE.UTF-8@euro", true},
      {"ja_JP.eucJP", false},
      {"C", false},
      {"POSIX", false},
      {"UTF-8", false},  // no dot: a language called so, not a codeset
      {"", false},
      {"ja_JP.UTF-16", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleNameIsUtf8(c.name), c.utf8) << c.name;
}

TEST(CodesetShowsJapanese, TellsCodesetsThatHoldJapaneseFromThoseThatDoNot) {
  EXPECT_TRUE(CodesetShowsJapanese("UTF-8"));
  EXPECT_TRUE(CodesetShowsJapanese("EUC-JP"));
  EXPECT_TRUE(CodesetShowsJapanese("SHIFT_JIS"));
  EXPECT_FALSE(CodesetShowsJapanese("ANSI_X3.4-1968"));  // the C locale's
  EXPECT_FALSE(CodesetShowsJapanese("ISO-8859-1"));
}

}  // namespace
}  // namespace geoshift
