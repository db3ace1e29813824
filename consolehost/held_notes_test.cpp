/*
 * Checks that held notes stay off standard error until written, come out in order and once, and
 * are converted to the character set of the locale.
 */
#include "consolehost/held_notes.h"

#include <gtest/gtest.h>

#include "testing/captured_standard_streams.h"
#include "testing/in_locale.h"

namespace geoshift {
namespace {

TEST(HeldNotes, WaitUntilWrittenThenGoOutInTheirOrderOnce) {
  CapturedStandardStreams streams;
  HoldNoteForStandardError("town.mif: first\n");
  HoldNoteForStandardError("town.mif: second\n");
  EXPECT_EQ(streams.error, "");
  WriteHeldNotes();
  EXPECT_EQ(streams.error, "town.mif: first\ntown.mif: second\n");
  WriteHeldNotes();  // forgotten once written
  EXPECT_EQ(streams.error, "town.mif: first\ntown.mif: second\n");
  EXPECT_EQ(streams.output, "");
}

// town.mif: 座標を変換せずに写した行: Rect 1, in code page 932, with a name that is escaped.
TEST(HeldNotes, LeaveInTheLocalesCharacterSetWithAQuestionMarkForWhatItLacks) {
  // The twelve double-byte characters take 24 bytes, so the twelve question marks expected in the
  // C locale show one for each character, not each byte.
  const std::string note =
      "'a'$'\\033''.mif: \x8d\xc0\x95\x57\x82\xf0\x95\xcf\x8a\xb7\x82\xb9\x82\xb8\x82\xc9"
      "\x8e\xca\x82\xb5\x82\xbd\x8d\x73: Rect 1\n";
  const struct {
    const char* locale;
    std::string shown;
  } cases[] = {
      {"C", "'a'$'\\033''.mif: " + std::string(12, '?') + ": Rect 1\n"},
      {"C.UTF-8", "'a'$'\\033''.mif: 座標を変換せずに写した行: Rect 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Must be in force before WriteHeldNotes runs: the note is held as code page 932 and converted
    // only when written.
    InLocale locale(c.locale);
    ASSERT_TRUE(locale.available());
    CapturedStandardStreams streams;
    HoldNoteForStandardError(note);
    WriteHeldNotes();
    EXPECT_EQ(streams.error, c.shown);
  }
}

}  // namespace
}  // namespace geoshift
