#include "consolehost/held_notes.h"

#include <gtest/gtest.h>

#include "testing/captured_standard_streams.h"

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

}  // namespace
}  // namespace geoshift
