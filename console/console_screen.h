#ifndef GEOSHIFT_CONSOLE_CONSOLE_SCREEN_H_
#define GEOSHIFT_CONSOLE_CONSOLE_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_position.h"

namespace geoshift {

// Whether a byte starts a double-byte character of code page 932.
constexpr bool IsLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The console's character grid: one code page 932 byte per cell, a double-byte character
// in two cells of one row, no scroll-back. Console text output lands here; the host only
// ever shows a picture of it.
class ConsoleScreen {
 public:
  static constexpr int kMaxColumns = 132;
  static constexpr uint8_t kBlank = 0x20;

  explicit ConsoleScreen(int columns = 80, int rows = 24);

  // Console text output: CR to column 0, LF one row down, every other byte into the cell
  // under the cursor, wrapping at the last column and scrolling at the region's bottom.
  void Write(std::string_view bytes);
  // The cursor column and the width reported to print statements.
  LinePosition GetLinePosition() const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int width() const { return width_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int scrollTop() const { return scrollTop_; }
  int scrollHeight() const { return scrollHeight_; }
  int ScrollBottom() const { return scrollTop_ + scrollHeight_ - 1; }
  bool InScrollRegion(int row) const { return row >= scrollTop_ && row <= ScrollBottom(); }

  void SetCursor(int row, int column);
  // The rows that scroll together; clamped to the grid.
  void SetScrollRegion(int top, int height);

  uint8_t Cell(int row, int column) const;
  // Cells outside the grid are ignored.
  void SetCell(int row, int column, uint8_t byte);
  std::string RowText(int row) const;
  const uint8_t* cells() const { return cells_.data(); }

  // Moves the scrolling region up one row: its top row is lost, a blank row comes in.
  void ScrollRegionUp();
  // The cursor one row down, scrolling when it leaves the region's bottom row.
  void LineFeed();

  // Whether anything visible changed since the last call.
  bool TakeChanged();
  bool Changed() const { return changed_; }

 private:
  void PutByte(uint8_t byte);
  void PutPair(uint8_t lead, uint8_t trail);
  void AdvanceAfterPut();

  int columns_;
  int rows_;
  int width_;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int scrollTop_ = 0;
  int scrollHeight_;
  std::vector<uint8_t> cells_;
  // A lead byte that ended a hand-over, waiting for its trail byte in the next one.
  int heldLead_ = -1;
  bool changed_ = true;
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_CONSOLE_SCREEN_H_
