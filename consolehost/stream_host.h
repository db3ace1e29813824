#ifndef GEOSHIFT_CONSOLEHOST_STREAM_HOST_H_
#define GEOSHIFT_CONSOLEHOST_STREAM_HOST_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "consolehost/console_host.h"
#include "host/charset.h"
#include "host/clock.h"

namespace geoshift {

// The console over plain streams, for scripts and tests: every byte shown on the console
// goes to the output stream, keys come from the input stream, read only while the program
// waits for them. The text crosses as UTF-8 when the locale's codeset is UTF-8, unchanged
// otherwise (so LC_ALL=C gives the program's own code page 932 bytes). LF, CR and CR LF
// are each one Enter, and each Wait() gives at most one line; the end of the input is the
// window being closed. SIGINT is Ctrl+C,
// SIGHUP and SIGTERM close the window. Message boxes go to the error stream; the beep is
// dropped.
// See docs/behaviour.md, "The console is a terminal or the standard streams".
class StreamHost : public ConsoleHost {
 public:
  // Output is gathered up to this size before it is written, and written at the latest
  // this long after it was handed over (checked when the console is polled).
  static constexpr size_t kBufferLimit = 64 * 1024;
  static constexpr std::chrono::milliseconds kFlushInterval{200};

  // The program passes 0, 1 and 2; utf8 tells whether the locale's codeset is UTF-8.
  StreamHost(int in, int out, int err, bool utf8);
  ~StreamHost() override;

  void Output(std::string_view cp932) override;
  void Present(const ScreenImage&) override {}
  ConsoleEvent Poll() override;
  ConsoleEvent Wait() override;
  bool TakeBreakRequest() override;
  bool PollQuiet() override;
  // Its events come only from signals, from a failed write of output (which it notes), or
  // from the end of the input, which is read only while the program waits.
  bool QuietBetweenClockReadings() const override { return true; }
  bool AnswersFromStream() const override { return true; }
  void Beep() override {}
  void MessageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
  void Close() override;

 private:
  void NoticeSignals();
  void Flush();
  std::string ToStreamText(std::string_view cp932);
  std::string KeysFromInput(std::string_view bytes);
  ConsoleEvent TakeLine();

  int in_;
  int out_;
  int err_;
  bool utf8_;
  std::unique_ptr<CharsetStream> toUtf8_;    // output, in a UTF-8 locale
  std::unique_ptr<CharsetStream> fromUtf8_;  // keys, in a UTF-8 locale
  std::string buffer_;
  std::string unread_;  // keys read from the input, not yet handed over
  // Polled at every servicing point of a conversion: the clock is sampled.
  IntervalGate flushGate_{std::chrono::nanoseconds(kFlushInterval).count(), 16};
  bool afterCr_ = false;       // the last key byte was CR: an LF right after it is dropped
  bool inputEnded_ = false;    // the end of the input: closed once its keys are used
  bool closed_ = false;        // a write failure, SIGHUP or SIGTERM
  bool breakRequest_ = false;  // Ctrl+C for TakeBreakRequest
  bool ctrlCKey_ = false;      // Ctrl+C still to be delivered as key code 3
  bool shutDown_ = false;      // Close() was called
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_STREAM_HOST_H_
