/*
 * Checks how written bytes land in the default grid of 80 columns and 24 rows: wrapping, line
 * ends, double-byte pairs, scrolling and the reported line position. Each test writes to a fresh
 * screen and reads back its cells, row texts or cursor.
 */
#include "console/console_screen.h"

#include <string>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

// あ in code page 932.
const std::string kA = "\x82\xa0";

std::string Repeat(char byte, int count) { return std::string(static_cast<size_t>(count), byte); }

TEST(ConsoleScreenWrite, The81stByteGoesToTheNextRow) {
  ConsoleScreen screen;
  screen.Write(Repeat('x', 80) + "y");
  EXPECT_EQ(screen.RowText(0), Repeat('x', 80));
  EXPECT_EQ(screen.Cell(1, 0), 'y');
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ConsoleScreenWrite, EightyBytesAndALineEndLeaveAnEmptyRow) {
  ConsoleScreen screen;
  // The 80th byte already moves the cursor to row 1, column 0; CR changes nothing there and LF
  // goes on to row 2.
  screen.Write(Repeat('x', 80) + "\r\n" + "z");
  EXPECT_EQ(screen.RowText(1), Repeat(' ', 80));
  EXPECT_EQ(screen.Cell(2, 0), 'z');
}

TEST(ConsoleScreenWrite, CarriageReturnAndLineFeedMoveOnlyTheirOwnWay) {
  ConsoleScreen screen;
  // CR lets X overwrite the a and leaves the cursor in column 1, where LF takes it down.
  screen.Write("abc\rX\nY");
  EXPECT_EQ(screen.RowText(0).substr(0, 3), "Xbc");
  EXPECT_EQ(screen.Cell(1, 1), 'Y');  // LF keeps the column
}

TEST(ConsoleScreenWrite, ADoubleByteCharacterNeverStraddlesTwoRows) {
  ConsoleScreen screen;
  // After 79 bytes only column 79 is free, one cell too few for the pair.
  screen.Write(Repeat('x', 79) + kA);
  EXPECT_EQ(screen.Cell(0, 79), ' ');
  EXPECT_EQ(screen.RowText(1).substr(0, 2), kA);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST(ConsoleScreenWrite, ALeadByteEndingAHandOverWaitsForItsTrailByte) {
  ConsoleScreen screen;
  screen.Write(Repeat('x', 79) + kA.substr(0, 1));
  EXPECT_EQ(screen.GetLinePosition().column, 79);  // nothing placed yet
  screen.Write(kA.substr(1) + "z");
  EXPECT_EQ(screen.Cell(0, 79), ' ');
  EXPECT_EQ(screen.RowText(1).substr(0, 3), kA + "z");
}

TEST(ConsoleScreenWrite, ALeadByteBeforeALineEndStandsAlone) {
  ConsoleScreen screen;
  // The lead is held until the next call, whose CR cannot be its trail byte; it is then placed
  // alone before the line end acts.
  screen.Write("\x82");
  screen.Write("\r\nz");
  EXPECT_EQ(screen.Cell(0, 0), 0x82);
  EXPECT_EQ(screen.Cell(1, 0), 'z');
}

TEST(ConsoleScreenWrite, The25thRowScrollsTheFirstAway) {
  ConsoleScreen screen;
  for (int row = 0; row < 25; ++row) {
    // The line end comes before each row but the first, so row24 follows the 24th LF, the only one
    // issued on the bottom row.
    screen.Write((row == 0 ? "" : "\r\n") + std::string("row") + std::to_string(row));
  }
  EXPECT_EQ(screen.RowText(0).substr(0, 4), "row1");
  EXPECT_EQ(screen.RowText(23).substr(0, 5), "row24");
  EXPECT_EQ(screen.cursorRow(), 23);
  // No scroll-back: the lost row is nowhere in the grid.
  for (int row = 0; row < 24; ++row) EXPECT_NE(screen.RowText(row).substr(0, 5), "row0 ");
}

TEST(ConsoleScreenWrite, OnlyTheScrollingRegionScrolls) {
  ConsoleScreen screen;
  screen.Write("top");
  screen.SetScrollRegion(1, 2);
  screen.SetCursor(1, 0);
  // The region is rows 1 and 2. The second LF finds the cursor on row 2, so b moves up to row 1
  // and c takes the blanked row.
  screen.Write("a\r\nb\r\nc");
  EXPECT_EQ(screen.RowText(0).substr(0, 3), "top");
  EXPECT_EQ(screen.RowText(1).substr(0, 1), "b");
  EXPECT_EQ(screen.RowText(2).substr(0, 1), "c");
  EXPECT_EQ(screen.RowText(3), Repeat(' ', 80));
}

TEST(ConsoleScreenLinePosition, ReportsTheCursorColumnAndTheWidth) {
  ConsoleScreen screen;
  // Seven single bytes and one pair fill nine cells; the column counts bytes, not characters.
  screen.Write("Region " + kA);
  LinePosition position = screen.GetLinePosition();
  EXPECT_EQ(position.column, 9);
  EXPECT_EQ(position.width, 80);
}

}  // namespace
}  // namespace geoshift
