#include "text/escaped_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoshift {
namespace {

struct EscapeCase {
  std::string name;
  std::string utf8;   // as shown in a UTF-8 locale
  std::string cp932;  // as shown in code page 932
};

// Each name with the form standard error shows it in. The forms are those a shell reads
// back as the same bytes.
TEST(EscapedName, ShowsControlsAndStrayBytesEscaped) {
  const std::vector<EscapeCase> cases = {
      // Printable names, whatever they hold, show as they are.
      {"town.mif", "town.mif", "town.mif"},
      {"", "", ""},
      {"it's a map.mif", "it's a map.mif", "it's a map.mif"},
      {"a\"b $x `y` \\z", "a\"b $x `y` \\z", "a\"b $x `y` \\z"},
      {" ~", " ~", " ~"},
      {"\xe9\x8e\x8c\xe5\x80\x89.mif", "\xe9\x8e\x8c\xe5\x80\x89.mif",
       "'\xe9\x8e\x8c\xe5'$'\\200\\211''.mif'"},
      {"\x8a\x99\x91q.mif", "$'\\212\\231\\221''q.mif'", "\x8a\x99\x91q.mif"},
      {"\xb1\xb2", "$'\\261\\262'", "\xb1\xb2"},  // half-width katakana in code page 932
      {"\x81\x7e\xfc\xfc", "$'\\201''~'$'\\374\\374'", "\x81\x7e\xfc\xfc"},
      {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf", "'\xc2'$'\\240''\xc2\xbf'"},  // U+00A0 U+00BF
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},          // U+10FFFF
      // The C0 controls and DEL, each on either side of the printable range.
      {"a\x1b"
       "b.mif",
       "'a'$'\\033''b.mif'", "'a'$'\\033''b.mif'"},
      {"\x1b]0;owned\x07x", "$'\\033'']0;owned'$'\\a''x'", "$'\\033'']0;owned'$'\\a''x'"},
      {"a\x07\x7f"
       "b",
       "'a'$'\\a\\177''b'", "'a'$'\\a\\177''b'"},
      {std::string("\0\x01\x06", 3), "$'\\000\\001\\006'", "$'\\000\\001\\006'"},
      {"\x07\x08\t\n\x0b\x0c\r", "$'\\a\\b\\t\\n\\v\\f\\r'", "$'\\a\\b\\t\\n\\v\\f\\r'"},
      {"\x0e\x1f\x20\x7e\x7f", "$'\\016\\037'' ~'$'\\177'", "$'\\016\\037'' ~'$'\\177'"},
      {"x\x1b", "'x'$'\\033'", "'x'$'\\033'"},
      // A quote in a name that is escaped is closed, escaped and opened again.
      {"it's\x1b", "'it'\\''s'$'\\033'", "'it'\\''s'$'\\033'"},
      {"'\x1b'", "''\\'''$'\\033'''\\'''", "''\\'''$'\\033'''\\'''"},
      // The C1 controls in UTF-8, at both ends of their range and past them; in code page
      // 932 the same bytes are characters.
      {"a\xc2\x9b"
       "b.mif",
       "'a'$'\\302\\233''b.mif'",
       "a\xc2\x9b"
       "b.mif"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "$'\\302\\200\\302\\237''\xc2\xa0'",
       "'\xc2'$'\\200''\xc2\x9f\xc2'$'\\240'"},
      // Malformed UTF-8: each byte that starts no character, the rest as it is.
      {"a\xff"
       "b",
       "'a'$'\\377''b'", "'a'$'\\377''b'"},
      {"\xc0\xaf", "$'\\300\\257'", "\xc0\xaf"},                     // an overlong "/"
      {"\xe0\x80\xaf", "$'\\340\\200\\257'", "\xe0\x80\xaf"},        // an overlong form
      {"\xed\xa0\x80", "$'\\355\\240\\200'", "'\xed\xa0'$'\\200'"},  // a surrogate
      {"\xf4\x90\x80\x80", "$'\\364\\220\\200\\200'", "'\xf4\x90'$'\\200\\200'"},  // past U+10FFFF
      {"\xe9\x8e", "$'\\351\\216'", "\xe9\x8e"},                                   // cut short
      {"\xe9\x8e"
       "a",
       "$'\\351\\216''a'",
       "\xe9\x8e"
       "a"},
      // Code page 932: the bytes that are no character, and a lead byte without a trail.
      {"\x80\xa0\xfd\xfe\xff", "$'\\200\\240\\375\\376\\377'", "$'\\200\\240\\375\\376\\377'"},
      {"\x81\x1b", "$'\\201\\033'", "$'\\201\\033'"},
      {"a\x81", "'a'$'\\201'", "'a'$'\\201'"},
      {"\x81\x3f\x9f\x7f", "$'\\201''?'$'\\237\\177'", "$'\\201''?'$'\\237\\177'"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(EscapedName(c.name, ShownCharset::kUtf8), c.utf8);
    EXPECT_EQ(EscapedName(c.name, ShownCharset::kCp932), c.cp932);
    EXPECT_EQ(ShowsAsItIs(c.name, ShownCharset::kUtf8), c.utf8 == c.name);
    EXPECT_EQ(ShowsAsItIs(c.name, ShownCharset::kCp932), c.cp932 == c.name);
  }
}

// A usage error quotes the argument it names: in single quotes as before, or escaped.
TEST(EscapedName, QuotedArgumentKeepsPlainQuotes) {
  EXPECT_EQ(QuotedArgument("abc", ShownCharset::kUtf8), "'abc'");
  EXPECT_EQ(QuotedArgument("", ShownCharset::kUtf8), "''");
  EXPECT_EQ(QuotedArgument("it's", ShownCharset::kCp932), "'it's'");  // as it always was
  EXPECT_EQ(QuotedArgument("1\x1b[2J", ShownCharset::kUtf8), "'1'$'\\033''[2J'");
}

}  // namespace
}  // namespace geoshift
