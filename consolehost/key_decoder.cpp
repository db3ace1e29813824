#include "consolehost/key_decoder.h"

#include <charconv>

#include "consolehost/key_codes.h"

namespace geoshift {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Longer than any sequence a terminal sends for a key or a mouse report; a longer run is
// noise and is dropped rather than held for ever.
constexpr size_t kLongestSequence = 48;
// The X10 mouse report: ESC [ M and three raw bytes.
constexpr size_t kX10MouseLength = 6;

// The keys of "ESC [ n ~" (and of rxvt's "ESC [ n $|^|@"). The function keys F1 to F20
// (11-15, 17-21, 23-26, 28-29, 31-34) give nothing: their texts are empty in this system.
int TildeKey(int n, bool shift) {
  switch (n) {
    case 1:
    case 7:
      return shift ? kKeyClearLine : kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    default:
      return -1;
  }
}

// The keys of "ESC [ x" and "ESC O x" that a final letter names alone.
int LetterKey(char final, bool shift) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return shift ? kKeyClearLine : kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'E':  // the keypad's middle key without Num Lock: the Clear key
    case 'G':
      return kKeyClearLine;
    case 'Z':
      return kKeyTab;  // Shift+Tab types a tab
    default:
      return -1;
  }
}

// The numeric keypad in application mode (ESC O p .. ESC O y and the operators).
int KeypadKey(char final) {
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'M':
      return kKeyEnter;
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return -1;
  }
}

// "a;b;c" as numbers; a missing number is def.
std::vector<int> Numbers(std::string_view params, int def) {
  std::vector<int> numbers;
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    int value = def;
    std::from_chars(params.data() + start, params.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

// xterm's modifier parameter is 1 plus a bit set: Shift 1, Alt 2, Ctrl 4, Meta 8.
bool ShiftHeld(const std::vector<int>& numbers) {
  return numbers.size() > 1 && numbers[1] > 1 && ((numbers[1] - 1) & 1) != 0;
}

}  // namespace

KeyDecoder::KeyDecoder(std::string codeset) : text_(std::move(codeset), "CP932", "") {}

std::vector<TerminalInput> KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  now_ = nowMs;
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
  EndText();
  return std::move(out_);
}

std::vector<TerminalInput> KeyDecoder::Timeout() {
  if (!sequence_.empty()) {
    std::string rest = sequence_.substr(1);
    sequence_.clear();
    Keys(std::string(1, static_cast<char>(kKeyEscape)));
    // Whatever followed the ESC was typed: Alt+[ and the like.
    for (char c : rest) Byte(static_cast<uint8_t>(c));
  }
  EndText();
  return std::move(out_);
}

void KeyDecoder::Byte(uint8_t b) {
  if (!sequence_.empty()) {
    SequenceByte(b);
  } else if (b == kEsc) {
    EndText();
    sequence_.assign(1, static_cast<char>(b));
  } else if (b < 0x20 || b == 0x7F) {
    EndText();
    Control(b);
  } else {
    pendingText_.push_back(static_cast<char>(b));
  }
}

// Control bytes are keys of their own: Ctrl with a letter gives 1 to 26.
// See docs/behaviour.md, "Keys that would mean something else are dropped".
void KeyDecoder::Control(uint8_t b) {
  switch (b) {
    case 0x00:  // Ctrl+Space: code 0 would read as the window closing
    case 0x1C:  // Ctrl+\ Ctrl+] Ctrl+^ Ctrl+_: not keys of this console; their
    case 0x1D:  // bytes would read as the arrow codes 28 to 31
    case 0x1E:
    case 0x1F:
      return;
    case 0x7F:
    case 0x08:
      Keys(std::string(1, static_cast<char>(kKeyBackspace)));
      return;
    case 0x0A:
    case 0x0D:
      Keys(std::string(1, static_cast<char>(kKeyEnter)));
      return;
    default:
      Keys(std::string(1, static_cast<char>(b)));
  }
}

void KeyDecoder::EndText() {
  if (pendingText_.empty() && !text_.HoldsPartialCharacter()) return;
  std::string cp932;
  text_.Convert(pendingText_, cp932);
  pendingText_.clear();
  if (!cp932.empty()) Keys(cp932);
  for (int n = text_.TakeRefused(); n > 0; --n) out_.push_back({TerminalInput::kRefused, ""});
}

// Keys are gathered into one input up to and including an Enter: the line editor empties
// its queue at the end of a line, so a pasted second line must come as a later input,
// as the keyboard would deliver it, and not be thrown away with the first.
void KeyDecoder::Keys(std::string_view codes) {
  if (!out_.empty() && out_.back().kind == TerminalInput::kKeys &&
      out_.back().keys.back() != static_cast<char>(kKeyEnter)) {
    out_.back().keys.append(codes);
  } else {
    out_.push_back({TerminalInput::kKeys, std::string(codes)});
  }
}

// The sequence so far is not one a terminal sends: drop it, and let the byte that broke
// it count on its own (it may be a key, or the ESC of the next sequence).
void KeyDecoder::AbandonAndRedo(uint8_t b) {
  sequence_.clear();
  Byte(b);
}

void KeyDecoder::SequenceByte(uint8_t b) {
  const size_t at = sequence_.size();  // index b takes in the sequence
  if (at == 1) {
    if (b == '[' || b == 'O') {
      sequence_.push_back(static_cast<char>(b));
    } else {
      // ESC and another key: Alt with that key, or Escape typed just before it.
      sequence_.clear();
      Keys(std::string(1, static_cast<char>(kKeyEscape)));
      Byte(b);
    }
    return;
  }
  const bool csi = sequence_[1] == '[';
  // Fixed-length forms: the Linux console's F1 to F5 (ESC [ [ A..E) and the X10 mouse
  // report, whose three bytes after ESC [ M may be anything.
  if (csi && sequence_.size() >= 3 && sequence_[2] == 'M' && sequence_.size() < kX10MouseLength) {
    sequence_.push_back(static_cast<char>(b));
    if (sequence_.size() == kX10MouseLength) {
      const int code = static_cast<uint8_t>(sequence_[3]) - 32;
      sequence_.clear();
      if ((code & 3) != 3 && (code & 96) == 0) Mouse(code & 3, true);
    }
    return;
  }
  if (csi && sequence_.size() == 3 && sequence_[2] == '[') {
    sequence_.clear();  // a function key: nothing
    return;
  }
  if (csi && at == 2 && (b == 'M' || b == '[')) {
    sequence_.push_back(static_cast<char>(b));
    return;
  }

  const bool parameter = b >= 0x20 && b <= 0x3F && b != '$';
  const bool final = (b >= 0x40 && b <= 0x7E) || b == '$';
  if (parameter && sequence_.size() < kLongestSequence) {
    sequence_.push_back(static_cast<char>(b));
  } else if (final) {
    const std::string params = sequence_.substr(2);
    sequence_.clear();
    if (csi) {
      Dispatch(static_cast<char>(b), params);
    } else {
      DispatchSs3(static_cast<char>(b), params);
    }
  } else if (parameter) {
    sequence_.clear();  // too long to be a key
  } else {
    AbandonAndRedo(b);
  }
}

void KeyDecoder::Dispatch(char final, std::string_view params) {
  if (!params.empty() && params[0] == '<') {  // SGR mouse: ESC [ < b ; x ; y M|m
    const std::vector<int> n = Numbers(params.substr(1), 0);
    if (final == 'M' && (n[0] & 96) == 0) Mouse(n[0] & 3, true);
    return;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private replies
  const std::vector<int> n = Numbers(params, 1);
  int key = -1;
  switch (final) {
    case '~':
      key = TildeKey(n[0], ShiftHeld(n));
      break;
    case '$':  // rxvt: Shift held
    case '@':  // rxvt: Ctrl and Shift held
      key = TildeKey(n[0], true);
      break;
    case '^':  // rxvt: Ctrl held
      key = TildeKey(n[0], false);
      break;
    default:
      key = LetterKey(final, ShiftHeld(n));
  }
  if (key >= 0) Keys(std::string(1, static_cast<char>(key)));
}

void KeyDecoder::DispatchSs3(char final, std::string_view params) {
  // Some terminals put the modifier right after the O: ESC O 2 H is Shift+Home.
  const bool shift = !params.empty() && params.back() >= '2' && params.back() <= '9' &&
                     ((params.back() - '1') & 1) != 0;
  int key = LetterKey(final, shift);
  if (key < 0 || final == 'Z' || final == 'G') key = KeypadKey(final);
  if (key >= 0) Keys(std::string(1, static_cast<char>(key)));
}

void KeyDecoder::Mouse(int button, bool press) {
  if (!press) return;
  if (button == lastPressButton_ && now_ - lastPressMs_ <= kDoubleClickMs) {
    out_.push_back({TerminalInput::kDoubleClick, ""});
    lastPressButton_ = -1;  // a third click starts a new pair
    return;
  }
  lastPressButton_ = button;
  lastPressMs_ = now_;
}

}  // namespace geoshift
