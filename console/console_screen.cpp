/*
 * Turns code page 932 bytes into a fixed grid of cells with a cursor. Write sorts the bytes into
 * line controls, single bytes and pairs; each placed byte goes through SetCell and then
 * AdvanceAfterPut, which wraps at the last column and leaves any scrolling to LineFeed. Changed
 * cells set a flag that TakeChanged reads and clears, so the caller can paint only when needed.
 */
#include "console/console_screen.h"

#include <algorithm>

namespace geoshift {

namespace {
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// CR and LF keep their meaning even right after a lead byte; the lead then stands alone.
bool CanTrail(uint8_t byte) { return byte != kCarriageReturn && byte != kLineFeed; }
}  // namespace

// At least two columns, so that a double-byte pair fits in one row. cells_ is sized from the
// clamped members, which are declared before it and so initialised first.
ConsoleScreen::ConsoleScreen(int columns, int rows)
    : columns_(std::clamp(columns, 2, kMaxColumns)),
      rows_(std::max(rows, 1)),
      width_(columns_),
      scrollHeight_(rows_),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), kBlank) {}

void ConsoleScreen::Write(std::string_view bytes) {
  size_t i = 0;
  // An empty hand-over leaves the held lead waiting.
  if (heldLead_ >= 0 && !bytes.empty()) {
    uint8_t lead = static_cast<uint8_t>(heldLead_);
    heldLead_ = -1;
    uint8_t first = static_cast<uint8_t>(bytes[0]);
    if (CanTrail(first)) {
      PutPair(lead, first);
      i = 1;
    } else {
      // i stays 0, so the loop below still carries out the CR or LF that followed the lead.
      PutByte(lead);
    }
  }
  for (; i < bytes.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte == kCarriageReturn) {
      cursorColumn_ = 0;
    } else if (byte == kLineFeed) {
      LineFeed();
    } else if (IsLeadByte(byte)) {
      if (i + 1 == bytes.size()) {
        heldLead_ = byte;  // its trail byte comes with the next hand-over
      } else if (CanTrail(static_cast<uint8_t>(bytes[i + 1]))) {
        PutPair(byte, static_cast<uint8_t>(bytes[i + 1]));
        ++i;
      } else {
        PutByte(byte);
      }
    } else {
      PutByte(byte);
    }
  }
}

LinePosition ConsoleScreen::GetLinePosition() const {
  return LinePosition{static_cast<uint16_t>(cursorColumn_), static_cast<uint16_t>(width_)};
}

void ConsoleScreen::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 0, rows_ - 1);
  cursorColumn_ = std::clamp(column, 0, columns_ - 1);
  changed_ = true;
}

void ConsoleScreen::SetScrollRegion(int top, int height) {
  // The top is settled first because it limits the height: top 23 and height 5 in 24 rows give a
  // region of one row.
  scrollTop_ = std::clamp(top, 0, rows_ - 1);
  scrollHeight_ = std::clamp(height, 1, rows_ - scrollTop_);
}

uint8_t ConsoleScreen::Cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return kBlank;
  return cells_[static_cast<size_t>(row * columns_ + column)];
}

void ConsoleScreen::SetCell(int row, int column, uint8_t byte) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  cells_[static_cast<size_t>(row * columns_ + column)] = byte;
  changed_ = true;
}

std::string ConsoleScreen::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column)
    text.push_back(static_cast<char>(Cell(row, column)));
  return text;
}

void ConsoleScreen::ScrollRegionUp() {
  auto rowStart = [this](int row) { return cells_.begin() + row * columns_; };
  // The target lies before the source, so a forward copy is correct. In a region of one row
  // nothing is copied and the row is only blanked.
  std::copy(rowStart(scrollTop_ + 1), rowStart(ScrollBottom() + 1), rowStart(scrollTop_));
  std::fill(rowStart(ScrollBottom()), rowStart(ScrollBottom() + 1), kBlank);
  changed_ = true;
}

void ConsoleScreen::LineFeed() {
  // A cursor below the region moves down without scrolling it and stops at the grid's last row.
  if (cursorRow_ == ScrollBottom()) {
    ScrollRegionUp();
  } else if (cursorRow_ < rows_ - 1) {
    ++cursorRow_;
  }
  changed_ = true;
}

bool ConsoleScreen::TakeChanged() {
  bool was = changed_;
  changed_ = false;
  return was;
}

void ConsoleScreen::PutByte(uint8_t byte) {
  SetCell(cursorRow_, cursorColumn_, byte);
  AdvanceAfterPut();
}

void ConsoleScreen::PutPair(uint8_t lead, uint8_t trail) {
  // A pair never straddles two rows: the last cell stays blank and the pair moves on.
  if (cursorColumn_ == columns_ - 1) PutByte(kBlank);
  // From column 79 of 80, the blank has already wrapped the cursor to column 0 of the next row.
  PutByte(lead);
  PutByte(trail);
}

// Writing into the last column moves the cursor on at once, so 80 bytes and CR LF leave
// an empty row.
void ConsoleScreen::AdvanceAfterPut() {
  if (++cursorColumn_ == columns_) {
    cursorColumn_ = 0;
    LineFeed();
  }
}

}  // namespace geoshift
