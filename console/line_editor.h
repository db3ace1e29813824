#ifndef GEOSHIFT_CONSOLE_LINE_EDITOR_H_
#define GEOSHIFT_CONSOLE_LINE_EDITOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_screen.h"

namespace geoshift {

// What the line editor needs of its window. Abstract so the editor can be driven by
// scripted keys.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next code of the KeyQueue, keeping the window's events going while the queue is
  // empty; kKeyWindowClosed (0) when the window is gone.
  virtual uint8_t ReadKey() = 0;
  virtual void Beep() = 0;
};

// How an edited line ended.
enum class LineEnding {
  kEnter,         // the line is complete
  kWindowClosed,  // no answer
  kBreak,         // Ctrl+C: the interruption, at once
  kCancel,        // Ctrl+X: the interruption through error 98
};

// Edits one answer line in place on the screen, from the cursor the question left: insert
// and overwrite mode, the cursor keys, erasing, double-byte characters kept whole. At
// Enter and Ctrl+X the cursor is left just past the typed text; writing the line end is
// the window's part.
class LineEditor {
 public:
  static constexpr int kMaxLineBytes = 255;

  LineEditor(ConsoleScreen& screen, KeySource& keys);

  LineEnding Edit();
  const std::string& text() const { return text_; }
  // The longest line this start position allows.
  int maxLength() const { return maxLength_; }

 private:
  bool HandleControl(uint8_t code);  // false: not an editing key
  void EnterCharacter(const std::string& character);
  void Insert(const std::string& character);
  void Overwrite(const std::string& character);
  // Length of the character that starts at index (1 or 2).
  int CharLengthAt(int index) const;
  int PreviousCharStart(int index) const;
  void Refuse() { keys_.Beep(); }

  // Puts the line on the screen and the cursor under the cursor index, scrolling when the
  // line grows past the region's bottom.
  void Render();
  std::vector<int> LayOut(int& end) const;

  ConsoleScreen& screen_;
  KeySource& keys_;
  std::string text_;
  int cursor_ = 0;
  bool insertMode_ = true;
  int pendingLead_ = -1;  // a lead byte waiting for the rest of its character
  int startRow_;
  int startColumn_;
  int maxLength_;
  int renderedEnd_;  // cell offset just past the line as last drawn
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_LINE_EDITOR_H_
