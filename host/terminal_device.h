#ifndef GEOSHIFT_HOST_TERMINAL_DEVICE_H_
#define GEOSHIFT_HOST_TERMINAL_DEVICE_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "host/console_io.h"

namespace geoshift {

struct TerminalSize {
  int rows;
  int columns;
};

// The terminal of standard input, as the terminal host drives it beside its drawing
// library: the terminal's modes, the bytes it sends, the stream the drawing library writes
// to, the bytes written past the drawing library, its size. Abstract, so that a test can
// stand in for the terminal.
class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // Remembers the modes the terminal has now, for RestoreModes; false when standard input
  // is no terminal.
  virtual bool SaveModes() = 0;
  // Raw input: every key as its bytes, Ctrl+C included, no echo, no flow control, all eight
  // bits. False when the terminal's modes could not even be read.
  virtual bool MakeRaw() = 0;
  // From now on a fault puts the terminal back (RestoreTerminalAfterFault): leaveSequence
  // written to it, then the modes saved.
  virtual void ArmRestoreAfterFault(std::string_view leaveSequence) = 0;
  // Exactly the modes saved, whatever was changed since; a fault has nothing left to
  // put back.
  virtual void RestoreModes() = 0;
  // Waits up to timeoutMs (-1: without limit) for the keys typed, or a console signal.
  virtual ConsoleInput WaitForInput(int timeoutMs, std::string& bytes) = 0;
  // The stream the drawing library writes the screen to: the same terminal as the input.
  virtual FILE* DrawingStream() = 0;
  // One write of bytes past the drawing library (modes it knows nothing of); lost when the
  // terminal is gone.
  virtual void Send(std::string_view bytes) = 0;
  // Its rows and columns now; nothing when it cannot tell.
  virtual std::optional<TerminalSize> Size() = 0;
};

// The terminal the console can be drawn on, null when there is none. Its keys come from
// standard input, which must be a terminal; it is drawn through standard output when that
// is a terminal, else (standard output redirected to a file or a pipe) through the
// controlling terminal, /dev/tty, when that is standard input's terminal, so that the
// dialogue still reaches the person who answers it.
// See docs/behaviour.md, "A dialogue whose output is redirected is held on the terminal".
TerminalDevice* ConsoleTerminal();

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_TERMINAL_DEVICE_H_
