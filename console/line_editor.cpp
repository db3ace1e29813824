#include "console/line_editor.h"

#include <algorithm>

#include "consolehost/key_codes.h"

namespace geoshift {

namespace {

// The room for a line that starts at (row, column): a line inside the scrolling region may
// scroll it, so it can fill the whole region; outside, it may only run up to the region's
// top or the grid's end, less one cell.
int RoomOnScreen(const ConsoleScreen& screen, int row, int column) {
  int cells;
  if (screen.InScrollRegion(row)) {
    cells = screen.scrollHeight() * screen.columns() - column;
  } else if (row < screen.scrollTop()) {
    cells = (screen.scrollTop() - row) * screen.columns() - column - 1;
  } else {
    cells = (screen.rows() - row) * screen.columns() - column - 1;
  }
  return std::max(cells, 0);
}

}  // namespace

LineEditor::LineEditor(ConsoleScreen& screen, KeySource& keys)
    : screen_(screen),
      keys_(keys),
      startRow_(screen.cursorRow()),
      startColumn_(screen.cursorColumn()),
      maxLength_(std::min(kMaxLineBytes, RoomOnScreen(screen, startRow_, startColumn_))),
      renderedEnd_(startColumn_) {}

LineEnding LineEditor::Edit() {
  for (;;) {
    uint8_t code = keys_.ReadKey();
    switch (code) {
      case kKeyWindowClosed:
        return LineEnding::kWindowClosed;
      case kKeyCtrlC:
        return LineEnding::kBreak;
      case kKeyEnter:
      case kKeyCtrlX:
        cursor_ = static_cast<int>(text_.size());
        Render();
        return code == kKeyEnter ? LineEnding::kEnter : LineEnding::kCancel;
      default:
        break;
    }
    if (code < 0x20) {
      if (HandleControl(code)) Render();
      continue;
    }
    if (pendingLead_ >= 0) {
      std::string character{static_cast<char>(pendingLead_), static_cast<char>(code)};
      pendingLead_ = -1;
      EnterCharacter(character);
    } else if (IsLeadByte(code)) {
      pendingLead_ = code;  // entered together with the next character code
    } else {
      EnterCharacter(std::string(1, static_cast<char>(code)));
    }
  }
}

// The editing keys; every other code below 32 is ignored.
bool LineEditor::HandleControl(uint8_t code) {
  const int length = static_cast<int>(text_.size());
  switch (code) {
    case kKeyBackspace:
      if (cursor_ > 0) {
        int start = PreviousCharStart(cursor_);
        text_.erase(static_cast<size_t>(start), static_cast<size_t>(cursor_ - start));
        cursor_ = start;
      }
      return true;
    case kKeyDelete:
      if (cursor_ < length)
        text_.erase(static_cast<size_t>(cursor_), static_cast<size_t>(CharLengthAt(cursor_)));
      return true;
    case kKeyEraseToEnd:
      text_.resize(static_cast<size_t>(cursor_));
      return true;
    case kKeyHome:
      cursor_ = 0;
      return true;
    case kKeyClearLine:
      text_.clear();
      cursor_ = 0;
      return true;
    case kKeyEnd:
      cursor_ = length;
      return true;
    case kKeyInsert:
      insertMode_ = !insertMode_;
      return false;
    case kKeyLeft:
      if (cursor_ > 0) cursor_ = PreviousCharStart(cursor_);
      return true;
    case kKeyRight:
      if (cursor_ < length) cursor_ += CharLengthAt(cursor_);
      return true;
    default:
      return false;
  }
}

void LineEditor::EnterCharacter(const std::string& character) {
  if (insertMode_ || cursor_ == static_cast<int>(text_.size())) {
    Insert(character);
  } else {
    Overwrite(character);
  }
  Render();
}

void LineEditor::Insert(const std::string& character) {
  if (static_cast<int>(text_.size() + character.size()) > maxLength_) return Refuse();
  text_.insert(static_cast<size_t>(cursor_), character);
  cursor_ += static_cast<int>(character.size());
}

// Overwriting inside the line keeps its length and never leaves half a character: a
// single byte over a double-byte character leaves a blank in its second cell, a double-byte
// character over single bytes takes two of them (or one byte and a blank's worth of a
// double-byte neighbour), and only over the line's last byte does the line grow.
void LineEditor::Overwrite(const std::string& character) {
  const size_t at = static_cast<size_t>(cursor_);
  const bool typedDouble = character.size() == 2;
  const bool underDouble = CharLengthAt(cursor_) == 2;
  if (!typedDouble) {
    text_[at] = character[0];
    if (underDouble) text_[at + 1] = ' ';
  } else if (underDouble) {
    text_.replace(at, 2, character);
  } else if (at + 1 == text_.size()) {
    if (static_cast<int>(text_.size()) >= maxLength_) return Refuse();
    text_.replace(at, 1, character);
  } else if (CharLengthAt(cursor_ + 1) == 1) {
    text_.replace(at, 2, character);
  } else {
    text_.replace(at, 3, character + ' ');
  }
  cursor_ += static_cast<int>(character.size());
}

int LineEditor::CharLengthAt(int index) const {
  // Character boundaries follow from the start of the line.
  int i = 0;
  const int length = static_cast<int>(text_.size());
  while (i < length) {
    int step =
        (IsLeadByte(static_cast<uint8_t>(text_[static_cast<size_t>(i)])) && i + 1 < length) ? 2 : 1;
    if (i >= index) return step;
    if (i + step > index) return step;  // index inside a character: treat as its start
    i += step;
  }
  return 1;
}

int LineEditor::PreviousCharStart(int index) const {
  int i = 0;
  int previous = 0;
  const int length = static_cast<int>(text_.size());
  while (i < index && i < length) {
    previous = i;
    i +=
        (IsLeadByte(static_cast<uint8_t>(text_[static_cast<size_t>(i)])) && i + 1 < length) ? 2 : 1;
  }
  return previous;
}

// Cell offsets from the start of the editor's first row (row offset x columns + column)
// for every byte of the line; end receives the offset just past the line. A double-byte
// character that would start in the last column moves to the next row.
std::vector<int> LineEditor::LayOut(int& end) const {
  const int columns = screen_.columns();
  const int length = static_cast<int>(text_.size());
  std::vector<int> offsets(text_.size());
  int offset = startColumn_;
  for (int i = 0; i < length;) {
    bool isDouble =
        IsLeadByte(static_cast<uint8_t>(text_[static_cast<size_t>(i)])) && i + 1 < length;
    if (isDouble && offset % columns == columns - 1) ++offset;
    offsets[static_cast<size_t>(i++)] = offset++;
    if (isDouble) offsets[static_cast<size_t>(i++)] = offset++;
  }
  end = offset;
  return offsets;
}

void LineEditor::Render() {
  const int columns = screen_.columns();
  int end = 0;
  std::vector<int> offsets = LayOut(end);
  // The row of the end (where the cursor goes after the last byte) must be on the grid.
  if (screen_.InScrollRegion(startRow_)) {
    while (startRow_ + end / columns > screen_.ScrollBottom() && startRow_ > screen_.scrollTop()) {
      screen_.ScrollRegionUp();
      --startRow_;
    }
  }
  auto put = [&](int offset, uint8_t byte) {
    screen_.SetCell(startRow_ + offset / columns, offset % columns, byte);
  };
  for (int offset = startColumn_; offset < std::max(end, renderedEnd_); ++offset)
    put(offset, ConsoleScreen::kBlank);
  for (size_t i = 0; i < text_.size(); ++i) put(offsets[i], static_cast<uint8_t>(text_[i]));
  renderedEnd_ = end;
  int cursorOffset =
      cursor_ < static_cast<int>(text_.size()) ? offsets[static_cast<size_t>(cursor_)] : end;
  screen_.SetCursor(startRow_ + cursorOffset / columns, cursorOffset % columns);
}

}  // namespace geoshift
