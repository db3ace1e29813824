#ifndef GEOSHIFT_CONSOLEHOST_KEY_DECODER_H_
#define GEOSHIFT_CONSOLEHOST_KEY_DECODER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/charset.h"

namespace geoshift {

// One thing the operator did at the terminal, in the console window's terms.
struct TerminalInput {
  enum Kind {
    kKeys,         // key codes for the KeyQueue (code page 932 bytes and control codes)
    kDoubleClick,  // a double click with any mouse button
    kRefused,      // a typed character that code page 932 cannot hold: beep
  } kind;
  std::string keys;
};

// Turns the bytes a terminal sends into the key codes of consolehost/key_codes.h: escape
// sequences of the special keys, control bytes, text in the terminal's character set,
// and mouse reports (SGR 1006 or the older X10 form). It only takes bytes, so it can be
// fed from a table; the terminal host reads them and keeps the clock.
class KeyDecoder {
 public:
  // A lone ESC is told from the start of a sequence by this much silence after it.
  static constexpr int kEscapeTimeoutMs = 100;
  // Two presses of one mouse button at most this far apart are a double click.
  static constexpr int kDoubleClickMs = 500;

  // codeset: the terminal's character set as iconv names it (the locale's codeset).
  explicit KeyDecoder(std::string codeset = "UTF-8");

  // The bytes that arrived at nowMs (a monotonic clock in milliseconds).
  std::vector<TerminalInput> Feed(std::string_view bytes, int64_t nowMs);
  // True while an escape sequence has begun and not ended: after kEscapeTimeoutMs of
  // silence the caller calls Timeout().
  bool Pending() const { return !sequence_.empty(); }
  // No more bytes came: a held ESC is the Escape key, and whatever followed it is text.
  std::vector<TerminalInput> Timeout();

 private:
  void Byte(uint8_t b);
  void SequenceByte(uint8_t b);
  void Control(uint8_t b);
  void EndText();
  void Dispatch(char final, std::string_view params);
  void DispatchSs3(char final, std::string_view params);
  void Mouse(int button, bool press);
  void AbandonAndRedo(uint8_t b);
  void Keys(std::string_view codes);

  CharsetStream text_;
  std::string pendingText_;
  std::string sequence_;  // an escape sequence under way, from its ESC
  int64_t now_ = 0;
  int lastPressButton_ = -1;
  int64_t lastPressMs_ = 0;
  std::vector<TerminalInput> out_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_KEY_DECODER_H_
