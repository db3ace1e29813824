/*
 * Drives KeyDecoder with literal byte strings and made-up clock values, so escape timeouts and
 * double clicks are tested without a terminal or real waiting. Results are flattened by Render
 * into one string that can be compared with the expected key codes. One table of cases is run
 * twice, first with the bytes whole through Decode, then cut in two at successive points. The
 * remaining tests cover what a flattened string hides or the table cannot set: the held ESC, the
 * double-click limit, how output is divided into entries, and another codeset.
 */
#include "consolehost/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoshift {
namespace {

// The key codes in everything decoded, with a double click shown as "<dbl>" in its place
// and each refused character as a "<beep>" at the end (the beep sounds at once, so its
// place among the keys means nothing), so that one string tells the whole result.
std::string Render(const std::vector<TerminalInput>& inputs) {
  std::string s;
  std::string beeps;
  for (const TerminalInput& in : inputs) {
    switch (in.kind) {
      case TerminalInput::kKeys:
        s += in.keys;
        break;
      case TerminalInput::kDoubleClick:
        s += "<dbl>";
        break;
      case TerminalInput::kRefused:
        // For a, a refused character and b the result is "ab<beep>", whether the refusal is
        // reported before or after the b.
        beeps += "<beep>";
        break;
    }
  }
  return s + beeps;
}

// Starts from a new decoder, so no held sequence or remembered mouse press leaks from one case
// into the next.
std::string Decode(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<TerminalInput> out = decoder.Feed(bytes, 0);
  // Input that stops inside a sequence yields its keys only here: for ESC [ the decoder is still
  // pending after Feed, and Timeout turns the two held bytes into keys.
  if (decoder.Pending()) {
    std::vector<TerminalInput> rest = decoder.Timeout();
    out.insert(out.end(), rest.begin(), rest.end());
  }
  return Render(out);
}

// The bytes and codes are std::string because a case may hold a NUL, at which a plain C string
// would end.
struct KeyCase {
  const char* what;
  std::string bytes;
  std::string codes;
};

// Some literals are split in two because a hex escape takes in as many hex digits as follow:
// "\x1f" joined to "a" would be read as the single escape \x1fa. The case with a NUL gives its
// length, 4, for the same bytes to survive construction.
const KeyCase kKeyCases[] = {
    {"plain text", "abc 1.5", "abc 1.5"},
    {"Enter as CR", "\r", "\x0d"},
    {"Enter as LF", "\n", "\x0d"},
    {"Backspace as DEL", "\x7f", "\x08"},
    {"Backspace as BS", "\x08", "\x08"},
    {"Ctrl+A and Ctrl+Z", "\x01\x1a", "\x01\x1a"},
    {"Ctrl+C", "\x03", "\x03"},
    {"Ctrl+X", "\x18", "\x18"},
    {"Tab", "\t", "\t"},
    {"Ctrl+Space and Ctrl+backslash give nothing",
     std::string("\x00\x1c\x1f"
                 "a",
                 4),
     "a"},
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "\x1e\x1f\x1c\x1d"},
    {"arrows in application mode", "\x1bOA\x1bOD", "\x1e\x1d"},
    {"arrows with Ctrl", "\x1b[1;5C\x1b[1;5D", "\x1c\x1d"},
    {"Home and End, xterm", "\x1b[H\x1b[F", "\x0b\x15"},
    {"Home and End, application mode", "\x1bOH\x1bOF", "\x0b\x15"},
    {"Home and End, VT220", "\x1b[1~\x1b[4~", "\x0b\x15"},
    {"Home and End, rxvt", "\x1b[7~\x1b[8~", "\x0b\x15"},
    {"Shift+Home, xterm", "\x1b[1;2H", "\x0c"},
    {"Shift+Home, tilde form", "\x1b[1;2~", "\x0c"},
    {"Shift+Home, rxvt", "\x1b[7$", "\x0c"},
    {"Ctrl+Home is Home", "\x1b[1;5H", "\x0b"},
    {"Insert and Delete", "\x1b[2~\x1b[3~", "\x12\x04"},
    {"Page Up and Page Down", "\x1b[5~\x1b[6~", "\x13\x14"},
    {"Clear (keypad 5)", "\x1b[E", "\x0c"},
    {"keypad Enter", "\x1bOM", "\x0d"},
    {"F1 to F4 give nothing", "\x1bOP\x1bOQ\x1bOR\x1bOS", ""},
    {"F5 to F12 give nothing", "\x1b[15~\x1b[17~\x1b[21~\x1b[24~", ""},
    {"Linux console F1 gives nothing",
     "\x1b[[A"
     "x",
     "x"},
    {"modified F1 gives nothing", "\x1b[1;2P", ""},
    {"unknown sequences give nothing",
     "\x1b[99~\x1b[?1;2c"
     "z",
     "z"},
    {"lone ESC after silence", "\x1b", "\x1b"},
    {"Alt+key is ESC and the key", "\x1bx", "\x1bx"},
    {"two ESCs", "\x1b\x1b[A", "\x1b\x1e"},
    {"cut-off sequence after silence", "\x1b[", "\x1b["},
    {"sequence broken by a control byte", "\x1b[1\r", "\x0d"},
    {"zenkaku", "\xe5\xba\xa7\xe6\xa8\x99", "\x8d\xc0\x95\x57"},
    {"half-width katakana", "\xef\xbd\xb6", "\xb6"},
    {"a character CP932 lacks",
     "a\xc3\xa9"
     "b",
     "ab<beep>"},
    {"malformed UTF-8",
     "\xff"
     "a",
     "a<beep>"},
    {"SGR double click", "\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<0;5;5M\x1b[<0;5;5m", "<dbl>"},
    {"SGR clicks of two buttons", "\x1b[<0;5;5M\x1b[<2;5;5M", ""},
    {"SGR wheel is no click", "\x1b[<64;5;5M\x1b[<64;5;5M", ""},
    {"X10 double click", "\x1b[M\x20\x25\x25\x1b[M\x23\x25\x25\x1b[M\x20\x25\x25", "<dbl>"},
};

TEST(KeyDecoder, DecodesEachSequence) {
  for (const KeyCase& c : kKeyCases) {
    EXPECT_EQ(Decode(c.bytes), c.codes) << c.what;
  }
}

// Every sequence of the table split at every point, as a slow line may deliver it: the
// result must not change, and no ESC may be taken for a lone one before its time.
TEST(KeyDecoder, GivesTheSameKeysWhenBytesArriveInPieces) {
  for (const KeyCase& c : kKeyCases) {
    // A one-byte case has no inner cut and is skipped here; a three-byte one such as ESC [ A is
    // cut after byte 1 and after byte 2.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      std::vector<TerminalInput> out = decoder.Feed(c.bytes.substr(0, cut), 0);
      // The 10 ms gap is below both kEscapeTimeoutMs and kDoubleClickMs, so a cut neither ends a
      // sequence nor separates two clicks.
      for (const TerminalInput& in : decoder.Feed(c.bytes.substr(cut), 10)) out.push_back(in);
      if (decoder.Pending()) {
        for (const TerminalInput& in : decoder.Timeout()) out.push_back(in);
      }
      EXPECT_EQ(Render(out), c.codes) << c.what << ", cut after byte " << cut;
    }
  }
}

TEST(KeyDecoder, HoldsAnEscUntilTheTimeout) {
  KeyDecoder decoder;
  EXPECT_EQ(Render(decoder.Feed("\x1b", 0)), "");
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Render(decoder.Timeout()), "\x1b");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, DoubleClickNeedsTwoPressesCloseInTime) {
  const std::string press = "\x1b[<0;1;1M";
  KeyDecoder slow;
  EXPECT_EQ(Render(slow.Feed(press, 0)), "");
  // 501 ms after the first press is just too late.
  EXPECT_EQ(Render(slow.Feed(press, KeyDecoder::kDoubleClickMs + 1)), "");

  KeyDecoder quick;
  EXPECT_EQ(Render(quick.Feed(press, 0)), "");
  // Exactly 500 ms still counts, so the limit is inclusive.
  EXPECT_EQ(Render(quick.Feed(press, KeyDecoder::kDoubleClickMs)), "<dbl>");
  // A third press starts a new pair rather than making a second double click.
  EXPECT_EQ(Render(quick.Feed(press, KeyDecoder::kDoubleClickMs + 10)), "");
}

TEST(KeyDecoder, KeepsOrderOfKeysAroundAClick) {
  KeyDecoder decoder;
  const std::vector<TerminalInput> out = decoder.Feed("a\x1b[<0;1;1M\x1b[<0;1;1Mb", 0);
  // ASSERT rather than EXPECT, since the indexing below would run past the end of a shorter
  // vector.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].keys, "a");
  EXPECT_EQ(out[1].kind, TerminalInput::kDoubleClick);
  EXPECT_EQ(out[2].keys, "b");
}

TEST(KeyDecoder, CutsKeysAfterEachEnter) {
  KeyDecoder decoder;
  const std::vector<TerminalInput> out = decoder.Feed("town\r0\n\r12", 0);
  // LF then CR is two Enters, unlike CR LF in many text formats, so the third entry is an Enter
  // alone. The trailing 12 is handed over without waiting for its Enter.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].keys, "town\r");
  EXPECT_EQ(out[1].keys, "0\r");
  EXPECT_EQ(out[2].keys, "\r");
  EXPECT_EQ(out[3].keys, "12");
}

TEST(KeyDecoder, ReadsTheLocaleCodesetWhenItIsNotUtf8) {
  KeyDecoder decoder("EUC-JP");
  EXPECT_EQ(Render(decoder.Feed("\xba\xc2", 0)), "\x8d\xc0");  // 座
}

}  // namespace
}  // namespace geoshift
