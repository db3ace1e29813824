/*
 * Checks the exact bytes SvgText writes for markup, control bytes and malformed UTF-8, and that
 * AppendWhole adds to what a string already holds.
 */
#include "drawing/svg_text.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(SvgText, WritesMarkupAsEntitiesAndWhatNoXmlTakesAsTheReplacementCharacter) {
  struct Case {
    const char* given;
    const char* written;
  };
  // Replacements go by byte, not by character: the surrogate's three bytes give three U+FFFD,
  // since each byte left over is refused in its turn. In the code page 932 name, 4a is a plain J
  // and stays, though it was the second half of a double-byte character.
  const Case cases[] = {
      {"town.mif", "town.mif"},
      {"a<&\"b", "a&lt;&amp;&quot;b"},
      {"it's > that", "it&apos;s &gt; that"},
      {"\xe9\xb6\xb4\xe5\xb2\xa1.mif", "\xe9\xb6\xb4\xe5\xb2\xa1.mif"},          // 鶴岡 as it is
      {"\xe2\x86\x92", "\xe2\x86\x92"},                                          // an arrow
      {"\x92\x4a\x89\xaa.mif", "\xef\xbf\xbd\x4a\xef\xbf\xbd\xef\xbf\xbd.mif"},  // code page 932
      {"a\x1b[1mb", "a\xef\xbf\xbd[1mb"},                                        // an escape
      {"tab\there", "tab\xef\xbf\xbdhere"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // an over-long form of '/'
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
      {"\xef\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // U+FFFF
      {"\xf0\x9f\x97\xba", "\xf0\x9f\x97\xba"},                  // a map emoji, four bytes
      {"\xe2\x86", "\xef\xbf\xbd\xef\xbf\xbd"},                  // cut short
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SvgText(c.given), c.written) << c.given;
}

TEST(AppendWhole, WritesDecimalIntegers) {
  std::string out;
  // The last two values are the bounds RoundedDevicePoint holds coordinates to.
  for (const long value : {0L, 7L, -12L, 10000000L, -10000000L}) {
    AppendWhole(out, value);
    out += ',';
  }
  EXPECT_EQ(out, "0,7,-12,10000000,-10000000,");
}

}  // namespace
}  // namespace geoshift
