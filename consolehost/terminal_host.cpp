#include "consolehost/terminal_host.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "consolehost/error_box.h"
#include "consolehost/grid_glyphs.h"
#include "consolehost/key_codes.h"
#include "consolehost/key_decoder.h"
#include "host/charset.h"
#include "host/console_signals.h"
#include "host/locale_setup.h"
#include "host/standard_streams.h"
#include "host/terminal_device.h"

namespace geoshift {

namespace {

// Mouse reports: button presses and releases (1000) in the SGR form (1006), which has no
// limit on the column and is easy to tell from keys. Only double clicks are used.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

// Painting is lazy: a grid handed over sooner than this after the last paint is painted
// at the next chance (a later Present, or before a wait), so a conversion that changes the
// progress line thousands of times a second costs a few dozen terminal writes.
constexpr std::chrono::milliseconds kPaintInterval{40};

// Servicing looks at the terminal at most this often: a system call at every servicing
// point would cost a long conversion about as much as the conversion itself, and a key
// that waits a few milliseconds is not noticed.
constexpr std::chrono::milliseconds kInputCheckInterval{5};

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string capability, empty when the terminal has none.
std::string Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// A cell of the screen as ncurses wants it.
cchar_t Cell(char32_t codePoint) {
  cchar_t cell{};
  wchar_t text[2] = {static_cast<wchar_t>(codePoint), L'\0'};
  setcchar(&cell, text, A_NORMAL, 0, nullptr);
  return cell;
}

// Draws one glyph at (row, column) so that it takes exactly its grid cells: a double-byte
// character that the terminal counts as one column wide gets a blank after it, and
// anything the terminal cannot show at all becomes '?'.
// See docs/behaviour.md, "A narrow double-byte glyph keeps its two cells".
void DrawGlyph(WINDOW* w, int row, int column, const GridGlyph& g) {
  if (row < 0 || row >= getmaxy(w) || column + g.cells > getmaxx(w)) return;  // outside the view
  if (column < 0) return;  // cut by the view's left edge: its visible half stays blank
  int width = wcwidth(static_cast<wchar_t>(g.codePoint));
  cchar_t cell = Cell(g.codePoint);
  if (width < 1 || width > g.cells) {
    cell = Cell(U'?');
    width = 1;
  }
  mvwadd_wch(w, row, column, &cell);
  if (width < g.cells) {
    cchar_t blank = Cell(U' ');
    mvwadd_wch(w, row, column + 1, &blank);
  }
}

class TerminalHost : public ConsoleHost {
 public:
  TerminalHost(SCREEN* screen, TerminalDevice& terminal, std::string title)
      : screen_(screen), terminal_(terminal), title_(std::move(title)), decoder_(LocaleCodeset()) {}
  ~TerminalHost() override { Close(); }

  void Start();

  void Output(std::string_view) override {}  // the grid shows it
  void Present(const ScreenImage& screen) override;
  ConsoleEvent Poll() override;
  ConsoleEvent Wait() override;
  bool TakeBreakRequest() override;
  // The terminal is read only when a poll finds kInputCheckInterval passed, and everything
  // else comes from signals or from the grid handed over.
  bool QuietBetweenClockReadings() const override { return true; }
  void Beep() override;
  void MessageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
  void Close() override;

 private:
  void Paint();
  bool FollowCursor();
  void DrawRow(int row);
  void LeavePictureOnScreen();
  void Resize();
  void HandleSignals();
  bool ReadInput(int timeoutMs);
  void Take(std::vector<TerminalInput> inputs);
  ConsoleEvent NextEvent();
  void WaitForAnyEvent();

  SCREEN* screen_;
  TerminalDevice& terminal_;  // its modes saved before the screen was made
  // See docs/behaviour.md, "The terminal's title is left alone".
  std::string title_;
  KeyDecoder decoder_;
  int64_t lastInputMs_ = 0;
  int64_t lastInputCheckMs_ = 0;
  std::deque<ConsoleEvent> events_;
  bool active_ = false;
  bool closed_ = false;
  bool breakRequest_ = false;

  // The grid last handed over, and the grid as the terminal shows it.
  int columns_ = 0;
  int rows_ = 0;
  std::string wanted_;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool caret_ = false;
  std::string shown_;  // empty: the terminal shows something else (start, resize, a box)
  bool dirty_ = false;
  int64_t lastPaintMs_ = 0;
  // On a terminal smaller than the grid: the grid cell shown in the terminal's top left
  // corner, placed by FollowCursor.
  int viewTop_ = 0;
  int viewLeft_ = 0;
  // Said on standard error when the locale cannot show Japanese (see NoJapaneseWarning).
  std::string localeWarning_ = NoJapaneseWarning();
};

void TerminalHost::Start() {
  set_term(screen_);
  // Raw input: every key arrives as its bytes, Ctrl+C included (it is code 3 and the
  // break request, not a signal); no echo; CR not turned into LF, so Enter is CR.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // the key decoder reads the escape sequences itself
  typeahead(-1);          // the input is ours: ncurses must not read it to cut a refresh short
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // What raw() leaves to chance (flow control, the literal-next and discard keys, the
  // eighth bit, CR/LF translation) is set too, and ncurses told to keep it.
  if (terminal_.MakeRaw()) def_prog_mode();
  // Whatever happens from here on, a fault can put the terminal back.
  terminal_.ArmRestoreAfterFault(std::string(kMouseOff) + Capability("sgr0") + Capability("cnorm") +
                                 Capability("rmcup"));
  curs_set(0);
  werase(stdscr);
  wrefresh(stdscr);
  // After the first refresh, which enters the alternate screen: written past ncurses,
  // which knows nothing of these modes.
  terminal_.Send(kMouseOn);
  active_ = true;
}

void TerminalHost::Present(const ScreenImage& screen) {
  if (!active_ || screen.cells == nullptr) return;
  const size_t size = static_cast<size_t>(screen.rows) * static_cast<size_t>(screen.columns);
  const std::string_view cells(reinterpret_cast<const char*>(screen.cells), size);
  const bool same = screen.columns == columns_ && screen.rows == rows_ && cells == wanted_ &&
                    screen.cursorRow == cursorRow_ && screen.cursorColumn == cursorColumn_ &&
                    screen.caretVisible == caret_;
  if (same) return;
  columns_ = screen.columns;
  rows_ = screen.rows;
  wanted_.assign(cells);
  cursorRow_ = screen.cursorRow;
  cursorColumn_ = screen.cursorColumn;
  caret_ = screen.caretVisible;
  dirty_ = true;
  if (NowMs() - lastPaintMs_ >= kPaintInterval.count()) Paint();
}

// Draws grid row `row` at its place in the view.
void TerminalHost::DrawRow(int row) {
  const std::string_view cells = std::string_view(wanted_).substr(
      static_cast<size_t>(row) * static_cast<size_t>(columns_), static_cast<size_t>(columns_));
  const int screenRow = row - viewTop_;
  if (screenRow < 0 || screenRow >= getmaxy(stdscr)) return;
  wmove(stdscr, screenRow, 0);
  wclrtoeol(stdscr);
  for (const GridGlyph& g : GlyphsOfRow(cells)) {
    DrawGlyph(stdscr, screenRow, g.column - viewLeft_, g);
  }
}

// Places the view of a terminal smaller than the grid so that it holds the cursor: the
// cursor's row at the bottom with the rows above it (the newest text, as a terminal that
// scrolls shows it), and the columns from the left edge as far as the cursor lets, so a
// line is cut on its left only while its end is being typed. On a terminal the grid fits
// in, the view is all of it. True when the view moved.
// See docs/behaviour.md, "A small terminal shows the part of the grid that holds the cursor".
bool TerminalHost::FollowCursor() {
  // The first cell of the view that ends at the last cell wanted in it.
  auto viewEndingAt = [](int last, int cells, int shown) {
    if (shown >= cells) return 0;
    return std::clamp(last - shown + 1, 0, cells - shown);
  };
  const int top = viewEndingAt(cursorRow_, rows_, std::max(1, getmaxy(stdscr)));
  // The caret's cell and the one after it, so a double-byte character typed there shows.
  const int left = viewEndingAt(std::min(cursorColumn_ + 1, columns_ - 1), columns_,
                                std::max(2, getmaxx(stdscr)));
  const bool moved = top != viewTop_ || left != viewLeft_;
  viewTop_ = top;
  viewLeft_ = left;
  return moved;
}

// Draws the rows that changed since the last paint and sends it all in one flush.
void TerminalHost::Paint() {
  dirty_ = false;
  lastPaintMs_ = NowMs();
  if (!active_ || closed_ || wanted_.empty()) return;
  if (FollowCursor()) {
    werase(stdscr);
    shown_.clear();
  }
  const bool full = shown_.size() != wanted_.size();
  for (int row = 0; row < rows_; ++row) {
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns_);
    if (full || shown_.compare(at, static_cast<size_t>(columns_), wanted_, at,
                               static_cast<size_t>(columns_)) != 0) {
      DrawRow(row);
    }
  }
  shown_ = wanted_;
  const int row = std::clamp(cursorRow_ - viewTop_, 0, std::max(0, getmaxy(stdscr) - 1));
  const int column = std::clamp(cursorColumn_ - viewLeft_, 0, std::max(0, getmaxx(stdscr) - 1));
  wmove(stdscr, row, column);
  curs_set(caret_ ? 1 : 0);
  wrefresh(stdscr);
}

void TerminalHost::Resize() {
  if (const std::optional<TerminalSize> size = terminal_.Size()) {
    resizeterm(size->rows, size->columns);
  }
  clearok(curscr, TRUE);
  werase(stdscr);
  shown_.clear();
  Paint();
}

void TerminalHost::HandleSignals() {
  if (!AnyConsoleSignal()) return;
  TakeHostNews();  // it notes nothing, but a note left must not keep servicing from quiet
  if (CloseSignalled()) closed_ = true;
  if (TakeInterruptSignal()) {
    // Someone sent SIGINT from outside: the same as Ctrl+C typed.
    breakRequest_ = true;
    events_.push_back({ConsoleEvent::kKeys, std::string(1, static_cast<char>(kKeyCtrlC))});
  }
  if (TakeResizeSignal() && !closed_) Resize();
}

void TerminalHost::Take(std::vector<TerminalInput> inputs) {
  for (TerminalInput& in : inputs) {
    switch (in.kind) {
      case TerminalInput::kKeys:
        if (in.keys.find(static_cast<char>(kKeyCtrlC)) != std::string::npos) breakRequest_ = true;
        // One line per event (the decoder already cut its inputs after each Enter).
        if (!events_.empty() && events_.back().kind == ConsoleEvent::kKeys &&
            events_.back().keys.back() != static_cast<char>(kKeyEnter)) {
          events_.back().keys += in.keys;
        } else {
          events_.push_back({ConsoleEvent::kKeys, std::move(in.keys)});
        }
        break;
      case TerminalInput::kDoubleClick:
        events_.push_back({ConsoleEvent::kDoubleClick, {}});
        break;
      case TerminalInput::kRefused:
        Beep();
        break;
    }
  }
}

// Waits up to timeoutMs (-1: without limit) for terminal input or a signal and decodes
// what came; a held ESC that has waited long enough becomes the Escape key. Returns false
// when the wait was cut short by a signal.
bool TerminalHost::ReadInput(int timeoutMs) {
  std::string bytes;
  switch (terminal_.WaitForInput(timeoutMs, bytes)) {
    case ConsoleInput::kWaitCut:
    case ConsoleInput::kWaitFailed:
      return false;
    case ConsoleInput::kBytes:
      lastInputMs_ = NowMs();
      Take(decoder_.Feed(bytes, lastInputMs_));
      break;
    case ConsoleInput::kEnded:
      closed_ = true;  // the terminal hung up
      break;
    case ConsoleInput::kNothing:
      break;
  }
  if (decoder_.Pending() && NowMs() - lastInputMs_ >= KeyDecoder::kEscapeTimeoutMs) {
    Take(decoder_.Timeout());
  }
  return true;
}

ConsoleEvent TerminalHost::NextEvent() {
  if (closed_) return {ConsoleEvent::kClosed, {}};
  if (events_.empty()) return {};
  ConsoleEvent e = std::move(events_.front());
  events_.pop_front();
  return e;
}

ConsoleEvent TerminalHost::Poll() {
  if (!active_) return {ConsoleEvent::kClosed, {}};
  HandleSignals();
  // While a conversion runs, servicing polls about once a millisecond at most (the host is
  // quiet between clock readings), so every poll may read the clock.
  const int64_t now = NowMs();
  if (!closed_ && events_.empty() && now - lastInputCheckMs_ >= kInputCheckInterval.count()) {
    lastInputCheckMs_ = now;
    ReadInput(0);
    HandleSignals();
  }
  if (dirty_ && now - lastPaintMs_ >= kPaintInterval.count()) Paint();
  return NextEvent();
}

void TerminalHost::WaitForAnyEvent() {
  for (;;) {
    HandleSignals();
    if (closed_ || !events_.empty()) return;
    int timeout = -1;
    if (decoder_.Pending()) {
      timeout = static_cast<int>(
          std::max<int64_t>(0, lastInputMs_ + KeyDecoder::kEscapeTimeoutMs - NowMs()));
    }
    ReadInput(timeout);
  }
}

ConsoleEvent TerminalHost::Wait() {
  if (!active_) return {ConsoleEvent::kClosed, {}};
  if (dirty_) Paint();
  WaitForAnyEvent();
  return NextEvent();
}

bool TerminalHost::TakeBreakRequest() {
  HandleSignals();
  const bool taken = breakRequest_;
  breakRequest_ = false;
  return taken;
}

void TerminalHost::Beep() {
  if (active_ && !closed_) beep();
}

// A framed box over the grid with the caption in its top edge and an OK mark; any key or
// a double click closes it. When the terminal is gone, or going, the text goes to
// standard error instead.
void TerminalHost::MessageBox(std::string_view caption, std::string_view text, BoxIcon /*icon*/) {
  if (!active_ || closed_) {
    ShowBoxWithoutConsole(caption, text);
    return;
  }
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  const int screenRows = getmaxy(stdscr);
  const int screenColumns = getmaxx(stdscr);
  int inner = static_cast<int>(caption.size()) + 2;
  for (const std::string& line : lines) inner = std::max(inner, static_cast<int>(line.size()));
  inner = std::min(std::max(inner, 6), std::max(1, screenColumns - 4));
  const int height = std::min(static_cast<int>(lines.size()) + 4, screenRows);
  const int width = inner + 4;
  WINDOW* box = newwin(height, width, std::max(0, (screenRows - height) / 2),
                       std::max(0, (screenColumns - width) / 2));
  if (box == nullptr) {
    ShowBoxWithoutConsole(caption, text);
    return;
  }
  wborder(box, 0, 0, 0, 0, 0, 0, 0, 0);
  auto put = [&](int row, int column, std::string_view cp932) {
    for (const GridGlyph& g : GlyphsOfRow(cp932)) {
      if (g.column + g.cells > inner + 2) break;
      DrawGlyph(box, row, column + g.column, g);
    }
  };
  put(0, 2, std::string(" ") + std::string(caption) + " ");
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) + 3 < height; ++i) {
    put(static_cast<int>(i) + 1, 2, lines[i]);
  }
  put(height - 2, (width - 4) / 2, "[OK]");
  curs_set(0);
  wrefresh(box);

  events_.clear();
  WaitForAnyEvent();
  events_.clear();  // the key that closed the box is used up
  delwin(box);
  touchwin(stdscr);
  shown_.clear();  // the grid under the box must be drawn again
  Paint();
}

void TerminalHost::Close() {
  if (!active_) return;
  active_ = false;
  set_term(screen_);
  endwin();  // leaves the alternate screen and puts back the modes ncurses found
  terminal_.Send(kMouseOff);
  // Exactly the modes found before anything was changed, whatever ncurses thought.
  terminal_.RestoreModes();
  delscreen(screen_);
  screen_ = nullptr;
  LeavePictureOnScreen();
  RestoreConsoleSignals();
}

// The alternate screen is gone with everything it showed: the grid's lines are written
// again on the terminal's normal screen, so that the keyword line, a report or the
// interruption stays there to read and to copy. When standard output was sent elsewhere (a
// file, a pipe) while the window was drawn on the terminal, they go there instead: the
// record of the run that was asked for. Then the locale's trouble, if any, once
// more, since the alternate screen hid it when it was said at the start.
// See docs/behaviour.md, "The console's last picture stays on the terminal".
void TerminalHost::LeavePictureOnScreen() {
  std::string picture;
  if (columns_ > 0 &&
      wanted_.size() == static_cast<size_t>(rows_) * static_cast<size_t>(columns_)) {
    CharsetStream toLocale("CP932", LocaleCodeset(), "?");
    std::vector<std::string> lines;
    for (int row = 0; row < rows_; ++row) {
      std::string cells = wanted_.substr(static_cast<size_t>(row) * static_cast<size_t>(columns_),
                                         static_cast<size_t>(columns_));
      for (char& c : cells) {
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';  // as the grid shows them
      }
      std::string line;
      toLocale.Convert(cells, line);
      toLocale.Finish(line);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) picture += line + "\n";
  }
  // A terminal that is gone has nobody to read it.
  WriteStandardOutput(picture);
  WriteStandardError(localeWarning_);
}

}  // namespace

std::unique_ptr<ConsoleHost> CreateTerminalHost(std::string_view title) {
  TerminalDevice* device = ConsoleTerminal();
  if (device == nullptr || !device->SaveModes()) return nullptr;
  TerminalDevice& terminal = *device;
  // The handlers come first: ncurses installs its own for SIGINT, SIGTERM and SIGWINCH
  // only where it finds none, and its would end the process from inside a handler.
  InstallConsoleSignals();
  SCREEN* screen = newterm(nullptr, terminal.DrawingStream(), stdin);
  // See docs/behaviour.md, "A terminal that cannot place the cursor is refused".
  if (screen != nullptr && Capability("cup").empty()) {
    // A terminal that cannot place the cursor (TERM=dumb) cannot show the grid.
    endwin();
    delscreen(screen);
    terminal.RestoreModes();
    screen = nullptr;
  }
  if (screen == nullptr) {
    RestoreConsoleSignals();
    return nullptr;
  }
  auto host = std::make_unique<TerminalHost>(screen, terminal, std::string(title));
  // Before the alternate screen covers it; said again when the window closes.
  WriteStandardError(NoJapaneseWarning());
  host->Start();
  return host;
}

}  // namespace geoshift
