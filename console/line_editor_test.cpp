/*
 * Drives the line editor with scripted key codes on an in-memory screen and checks the resulting
 * text, ending, beeps and cells. The Edit helpers build a key script and an editor for one run,
 * then copy the result out before both go away. Key turns a key code into a one-byte string, so
 * typed text and editing keys join into one script. Tests that look at cells or the cursor set up
 * their own screen first, because the editor reads its start position when it is constructed.
 */
#include "console/line_editor.h"

#include <string>

#include <gtest/gtest.h>

#include "consolehost/key_codes.h"

namespace geoshift {
namespace {

// あ, い in code page 932.
const std::string kA = "\x82\xa0";
const std::string kI = "\x82\xa2";

// Keys typed from a script; the window counts as closed when the script runs out.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}
  uint8_t ReadKey() override {
    // Edit loops until it gets an ending code, so this also stops a script that has none.
    if (next_ == keys_.size()) return kKeyWindowClosed;
    return static_cast<uint8_t>(keys_[next_++]);
  }
  void Beep() override { ++beeps; }
  int beeps = 0;

 private:
  std::string keys_;
  size_t next_ = 0;
};

std::string Key(KeyCode code) { return std::string(1, static_cast<char>(code)); }

struct EditedLine {
  LineEnding ending;
  std::string text;
  int beeps;
};

// The beep count is the number of refused characters, as the editor beeps only when it refuses
// one.
EditedLine Edit(ConsoleScreen& screen, const std::string& keys) {
  ScriptedKeys script(keys);
  LineEditor editor(screen, script);
  LineEnding ending = editor.Edit();
  return {ending, editor.text(), script.beeps};
}

EditedLine Edit(const std::string& keys) {
  ConsoleScreen screen;
  return Edit(screen, keys);
}

TEST(LineEditorLength, The256thByteIsRefusedWithABeep) {
  EditedLine line = Edit(std::string(256, 'a') + Key(kKeyEnter));
  EXPECT_EQ(line.ending, LineEnding::kEnter);
  EXPECT_EQ(line.text, std::string(255, 'a'));
  EXPECT_EQ(line.beeps, 1);
}

// 254 + 2 bytes would pass 255, so both bytes are refused together with one beep; the single byte
// after them still fits.
TEST(LineEditorLength, ADoubleByteCharacterIsRefusedAt254Bytes) {
  EditedLine line = Edit(std::string(254, 'a') + kA + "b" + Key(kKeyEnter));
  EXPECT_EQ(line.text, std::string(254, 'a') + "b");
  EXPECT_EQ(line.beeps, 1);
}

// Row 23 is the last of 24 and lies below the region, so the room is 1 * 80 - 0 - 1 = 79 cells,
// and 100 - 79 = 21 keys are refused.
TEST(LineEditorLength, ALineOutsideTheScrollingRegionKeepsToTheRoomLeft) {
  ConsoleScreen screen;
  screen.SetScrollRegion(0, 10);
  screen.SetCursor(23, 0);
  EditedLine line = Edit(screen, std::string(100, 'a') + Key(kKeyEnter));
  EXPECT_EQ(line.text.size(), 79u);
  EXPECT_EQ(line.beeps, 21);
}

// Each case types its keys and ends with Enter.
struct EditCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  std::string keys;
  std::string text;
};

// GoogleTest finds this by argument type and shows the name instead of the raw bytes of the
// struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditorKeys : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditorKeys, GiveTheLine) {
  EditedLine line = Edit(GetParam().keys + Key(kKeyEnter));
  EXPECT_EQ(line.text, GetParam().text);
}

const std::string kHome = Key(kKeyHome), kEnd = Key(kKeyEnd), kLeft = Key(kKeyLeft),
                  kRight = Key(kKeyRight), kIns = Key(kKeyInsert), kBack = Key(kKeyBackspace),
                  kDel = Key(kKeyDelete);

// The editor starts in insert mode, so a single kIns switches to overwriting. In the case of a
// double-byte character typed over "b" before another one, three bytes give way to the new
// character and a blank, which keeps the line at 5 bytes.
INSTANTIATE_TEST_SUITE_P(
    Editing, LineEditorKeys,
    testing::Values(
        EditCase{"BackspaceRemovesADoubleByteCharacterWhole", "a" + kA + kBack, "a"},
        EditCase{"BackspaceAtTheStartDoesNothing", "ab" + kHome + kBack, "ab"},
        EditCase{"DeleteRemovesTheCharacterUnderTheCursor", "a" + kA + "b" + kHome + kRight + kDel,
                 "ab"},
        EditCase{"DeleteAtTheEndDoesNothing", "ab" + kDel, "ab"},
        EditCase{"CtrlEErasesToTheEnd", "abcd" + kLeft + kLeft + Key(kKeyEraseToEnd), "ab"},
        EditCase{"ClearErasesTheLine", "abcd" + kLeft + Key(kKeyClearLine) + "x", "x"},
        EditCase{"InsertModeInsertsAtTheCursor", "ac" + kLeft + "b", "abc"},
        EditCase{"LeftStepsOverADoubleByteCharacter", "a" + kA + kLeft + "b", "ab" + kA},
        EditCase{"RightStepsOverADoubleByteCharacter", kA + "c" + kHome + kRight + "b", kA + "bc"},
        EditCase{"HomeAndEnd", "bc" + kHome + "a" + kEnd + "d", "abcd"},
        EditCase{"OtherControlCodesAreIgnored",
                 "a" + Key(kKeyTab) + Key(kKeyEscape) + Key(kKeyUp) + "b", "ab"},
        EditCase{"OverwriteSingleOverSingle", "abc" + kHome + kRight + kIns + "X", "aXc"},
        EditCase{"OverwriteSingleOverDoubleLeavesABlank",
                 "a" + kA + "c" + kHome + kRight + kIns + "X", "aX c"},
        EditCase{"OverwriteDoubleOverDouble", "a" + kA + "c" + kHome + kRight + kIns + kI,
                 "a" + kI + "c"},
        EditCase{"OverwriteDoubleOverTwoSingles", "abcd" + kHome + kRight + kIns + kI,
                 "a" + kI + "d"},
        EditCase{"OverwriteDoubleOverASingleBeforeADouble",
                 "ab" + kA + "d" + kHome + kRight + kIns + kI, "a" + kI + " d"},
        EditCase{"OverwriteDoubleOverTheLastByteGrowsTheLine", "ab" + kLeft + kIns + kI, "a" + kI},
        EditCase{"OverwriteAtTheEndAppends", "ab" + kIns + "c", "abc"},
        EditCase{"InsertSwitchesBack", "abc" + kHome + kIns + kIns + "X", "Xabc"}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// The cursor stands at byte 254, the last one; two bytes in its place would make 256, so the line
// stays as it was.
TEST(LineEditorOverwrite, GrowingOverTheLastByteIsRefusedAtTheMaximum) {
  EditedLine line = Edit(std::string(255, 'a') + kLeft + kIns + kI + Key(kKeyEnter));
  EXPECT_EQ(line.text, std::string(255, 'a'));
  EXPECT_EQ(line.beeps, 1);
}

// The "c" is never read, since Edit returns at the break key; the last script simply runs out.
TEST(LineEditorEndings, EachBreakKeyEndsTheLineItsOwnWay) {
  EXPECT_EQ(Edit("ab" + Key(kKeyCtrlC) + "c").ending, LineEnding::kBreak);
  EXPECT_EQ(Edit("ab" + Key(kKeyCtrlX) + "c").ending, LineEnding::kCancel);
  EXPECT_EQ(Edit("ab").ending, LineEnding::kWindowClosed);
}

// Home puts the cursor back at column 2, after the "? "; Enter moves it to the end of the text, 2
// + 3 = 5.
TEST(LineEditorScreen, EnterLeavesTheCursorAfterTheText) {
  ConsoleScreen screen;
  screen.Write("? ");
  EditedLine line = Edit(screen, "abc" + kHome + Key(kKeyEnter));
  EXPECT_EQ(line.text, "abc");
  EXPECT_EQ(screen.RowText(0).substr(0, 6), "? abc ");
  EXPECT_EQ(screen.cursorColumn(), 5);
}

// The line shrinks from 4 cells to 2, and only the remembered end of the previous drawing gets the
// last two blanked.
TEST(LineEditorScreen, ErasedCharactersLeaveBlankCells) {
  ConsoleScreen screen;
  Edit(screen, "abcd" + kLeft + kLeft + Key(kKeyEraseToEnd) + Key(kKeyEnter));
  EXPECT_EQ(screen.RowText(0).substr(0, 4), "ab  ");
}

// The nine bytes fill columns 70 to 78. The double-byte character takes offsets 80 and 81 and "z"
// 82, so the end is 83: one row down, column 3. That row is below the grid, so the region scrolls
// once and the line's start moves up to row 22.
TEST(LineEditorScreen, ALongLineWrapsAndScrollsTheRegion) {
  ConsoleScreen screen;
  screen.Write("first");
  screen.SetCursor(23, 70);
  Edit(screen, std::string(9, 'a') + kA + "z" + Key(kKeyEnter));
  // あ would start in the last column: that cell stays blank and it moves on.
  EXPECT_EQ(screen.RowText(22).substr(70), std::string(9, 'a') + " ");
  EXPECT_EQ(screen.RowText(23).substr(0, 3), kA + "z");
  EXPECT_EQ(screen.RowText(0).substr(0, 5), "     ");  // "first" scrolled away
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorColumn(), 3);
}

}  // namespace
}  // namespace geoshift
