/*
 * Checks the conversions between code page 932, UTF-8 and the locale's codeset against fixed byte
 * strings. The whole-text functions run a CharsetStream with an empty replacement and return
 * nullopt once it has refused anything, so the stream tests further down exercise the same path
 * piece by piece. The code point lookup has its own iconv descriptor and table and is tested
 * apart.
 */
#include "host/charset.h"

#include <gtest/gtest.h>

#include "testing/in_locale.h"

namespace geoshift {
namespace {

// 座標 (zenkaku), ｶﾀ (half-width katakana), 0x5C and 0x7E as the ASCII they are in CP932.
struct RoundTrip {
  const char* name;
  // Built from a plain literal, so a case cannot hold a zero byte: the string would end there.
  std::string cp932;
  std::string utf8;
};

class CharsetRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(CharsetRoundTrip, ConvertsBothWays) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
}

// The last argument names each case; gtest needs these names unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, CharsetRoundTrip,
    testing::Values(RoundTrip{"Ascii", "town_1.mif", "town_1.mif"},
                    RoundTrip{"Zenkaku", "\x8d\xc0\x95\x57", "\xe5\xba\xa7\xe6\xa8\x99"},
                    RoundTrip{"HalfWidthKatakana", "\xb6\xc0", "\xef\xbd\xb6\xef\xbe\x80"},
                    RoundTrip{"BackslashAndTilde", "a\\b~", "a\\b~"},
                    RoundTrip{"NecSpecialCircledOne", "\x87\x40", "\xe2\x91\xa0"},
                    RoundTrip{"ControlBytes", "\r\n\x1a", "\r\n\x1a"}),
    [](const testing::TestParamInfo<RoundTrip>& p) { return p.param.name; });

// Text for standard error in the locale's character set: a '?' for each character the
// locale's codeset lacks and for each byte that is no character; ASCII, and so an escaped
// name, as it is.
struct Readable {
  const char* name;
  const char* locale;
  std::string cp932;
  std::string shown;
};

class Cp932ToLocaleReadableTest : public testing::TestWithParam<Readable> {};

TEST_P(Cp932ToLocaleReadableTest, GivesTheLocalesBytes) {
  const Readable& c = GetParam();
  InLocale locale(c.locale);
  if (!locale.available()) GTEST_SKIP() << c.locale << " is not installed";
  EXPECT_EQ(Cp932ToLocaleReadable(c.cp932), c.shown);
}

// In the header cases 's' and the first '[' are trail bytes: 0x81 0x5B is one character and gives
// one '?', while the second '[' is ASCII and stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp932ToLocaleReadableTest,
    testing::Values(
        // GEOSHIFT [57行]:エラー[63]
        Readable{"ReportHeaderInC", "C", "GEOSHIFT [57\x8ds]:\x83G\x83\x89\x81[[63]",
                 "GEOSHIFT [57?]:???[63]"},
        Readable{"ReportHeaderInUtf8", "C.UTF-8", "GEOSHIFT [57\x8ds]:\x83G\x83\x89\x81[[63]",
                 "GEOSHIFT [57行]:エラー[63]"},
        Readable{"EscapedNameInC", "C", "'a'$'\\033''b.mif: x\n", "'a'$'\\033''b.mif: x\n"},
        Readable{"HalfWidthKatakanaInC", "C", "\xb6\xc0.mif", "??.mif"},
        Readable{"StrayBytesInC", "C", "a\x80" "b\xa0" "c\x81", "a?b?c?"},
        Readable{"StrayByteInUtf8", "C.UTF-8", "\x8d\xc0\x80", "座?"},
        Readable{"BackslashAndTildeInC", "C", "a\\b~", "a\\b~"}),
    [](const testing::TestParamInfo<Readable>& p) { return p.param.name; });

TEST(CharsetWhole, RefusesACharacterCp932Lacks) {
  EXPECT_EQ(Utf8ToCp932("caf\xc3\xa9"), std::nullopt);       // é
  EXPECT_EQ(Utf8ToCp932("\xf0\x9f\x98\x80"), std::nullopt);  // an emoji
}

TEST(CharsetWhole, RefusesMalformedInput) {
  // The lone lead byte is held as incomplete, and only Finish counts it as refused.
  EXPECT_EQ(Cp932ToUtf8("\x81"), std::nullopt);      // a lead byte without its trail
  EXPECT_EQ(Cp932ToUtf8("\x81\x20"), std::nullopt);  // a trail byte out of range
  EXPECT_EQ(Cp932ToUtf8("\xa0"), std::nullopt);
  EXPECT_EQ(Utf8ToCp932("\xe5\xba"), std::nullopt);  // a cut-off character
}

TEST(CharsetCodePoint, NamesSingleAndDoubleByteCharacters) {
  EXPECT_EQ(Cp932CharToCodePoint('A'), U'A');
  EXPECT_EQ(Cp932CharToCodePoint(0xB6), U'\uFF76');        // ｶ
  EXPECT_EQ(Cp932CharToCodePoint(0x8D, 0xC0), U'\u5EA7');  // 座
  EXPECT_EQ(Cp932CharToCodePoint(0x81, 0x20), std::nullopt);
  EXPECT_EQ(Cp932CharToCodePoint(0x80), std::nullopt);
  // The second byte defaults to 0, which is no trail byte, so the pair 0x81 0x00 is looked up and
  // refused.
  EXPECT_EQ(Cp932CharToCodePoint(0x81), std::nullopt);  // a lead byte alone
}

TEST(CharsetStream, HoldsACharacterSplitAcrossPieces) {
  CharsetStream s("UTF-8", "CP932", "");
  std::string out;
  s.Convert("a\xe5", out);
  EXPECT_EQ(out, "a");
  EXPECT_TRUE(s.HoldsPartialCharacter());
  // Held 0xE5 joined with 0xBA is still incomplete, so both bytes are held again and nothing is
  // appended.
  s.Convert("\xba", out);
  EXPECT_EQ(out, "a");
  s.Convert("\xa7z", out);
  EXPECT_EQ(out, "a\x8d\xc0z");
  EXPECT_EQ(s.TakeRefused(), 0);
}

TEST(CharsetStream, HoldsACp932LeadByteForTheNextPiece) {
  CharsetStream s("CP932", "UTF-8", "?");
  std::string out;
  // Were 0x8D not held, the next piece's 0xC0 would convert alone as a half-width katakana.
  s.Convert("x\x8d", out);
  s.Convert("\xc0", out);
  EXPECT_EQ(out, "x\xe5\xba\xa7");
}

TEST(CharsetStream, ReplacesEachRefusedCharacterOnceAndCountsIt) {
  CharsetStream s("UTF-8", "CP932", "?");
  std::string out;
  // The literal is split because a hex escape takes in every hex digit after it, and 'b' and 'c'
  // are such digits.
  s.Convert(
      "a\xc3\xa9"
      "b\xff"
      "c\xe5\xba",
      out);
  // The cut-off 0xE5 0xBA is still held here; Finish turns it into the third '?'.
  s.Finish(out);
  EXPECT_EQ(out, "a?b?c?");
  EXPECT_EQ(s.TakeRefused(), 3);
  EXPECT_EQ(s.TakeRefused(), 0);
}

TEST(CharsetStream, ConvertsLongTextsInOneCall) {
  std::string cp932;
  std::string utf8;
  for (int i = 0; i < 5000; ++i) {
    cp932 += "\x8d\xc0\xb6";
    utf8 += "\xe5\xba\xa7\xef\xbd\xb6";
  }
  CharsetStream s("CP932", "UTF-8", "?");
  std::string out;
  // 15000 bytes go in and 30000 come out, within the 60016 bytes of room Convert makes before it
  // trims the unused end.
  s.Convert(cp932, out);
  EXPECT_EQ(out, utf8);
}

}  // namespace
}  // namespace geoshift
