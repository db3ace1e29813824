/*
 * Runs a table of byte strings through Utf8CharacterLength and compares each result with the row's
 * expected length.
 */
#include "text/utf8_character.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(Utf8CharacterLength, IsTheLengthOfAWellFormedCharacterAndZeroForAnyOtherByte) {
  struct Case {
    std::string_view bytes;
    size_t length;
  };
  // "\xc3\xa9x" gives 2, not 3, as only the first character counts; "\xe2\x86" gives 0, its third
  // byte missing.
  const Case cases[] = {
      {"a", 1},
      {"\x7f", 1},
      {"\xc3\xa9x", 2},
      {"\xe2\x86\x92", 3},
      {"\xf0\x9f\x97\xba", 4},
      {"", 0},
      {"\x80", 0},
      {"\xc0\xaf", 0},
      {"\xe0\x80\xaf", 0},
      {"\xed\xa0\x80", 0},
      {"\xf4\x90\x80\x80", 0},
      {"\xe2\x86", 0},
      {"\x92\x4a", 0},  // code page 932
  };
  // EXPECT_EQ lets later rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(Utf8CharacterLength(c.bytes), c.length) << c.bytes;
}

}  // namespace
}  // namespace geoshift
