/*
 * Pins the exact JSON text of strings and numbers: required escapes, UTF-8 kept as it is, stray
 * bytes as lone surrogates, and null for what is not finite.
 */
#include "cli/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace geoshift {
namespace {

TEST(JsonText, EscapesWhatJsonMustAndKeepsUtf8Text) {
  struct Case {
    std::string_view bytes;
    std::string_view json;
  };
  // In the code page 932 name the trail bytes 0x6e and 0x7d are plain ASCII, so they come out as n
  // and } between the escapes.
  const Case cases[] = {
      {"town.mif", "\"town.mif\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nfeed\ttab\r", "\"line\\nfeed\\ttab\\r\""},
      {std::string_view("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {"\xe5\x9c\xb0\xe5\x9b\xb3.mif", "\"\xe5\x9c\xb0\xe5\x9b\xb3.mif\""},  // 地図.mif
      {"\xf0\x9f\x97\xba", "\"\xf0\x9f\x97\xba\""},                          // four bytes
      // Code page 932 bytes, not UTF-8: each becomes its surrogate escape.
      {"\x92\x6e\x90\x7d.mif", "\"\\udc92n\\udc90}.mif\""},
      // Malformed UTF-8: an overlong slash, a surrogate, a cut character, past U+10FFFF.
      {"\xc0\xaf", "\"\\udcc0\\udcaf\""},
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
      {"\xe5\x9c", "\"\\udce5\\udc9c\""},
      {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.bytes), c.json) << c.bytes;
  // The length is given because a view made from the bare literal would end at the zero byte.
  EXPECT_EQ(JsonString(std::string_view("a\0b", 3)), "\"a\\u0000b\"");
}

TEST(JsonText, NumbersReadBackAsTheSameDouble) {
  EXPECT_EQ(JsonNumber(0), "0");
  EXPECT_EQ(JsonNumber(-15524202.1641), "-15524202.1641");
  EXPECT_EQ(JsonNumber(0.1), "0.1");
  // The shortest form may be an exponent, which JSON allows with its plus sign.
  EXPECT_EQ(JsonNumber(1e20), "1e+20");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
}

}  // namespace
}  // namespace geoshift
