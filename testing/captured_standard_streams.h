#ifndef GEOSHIFT_TESTING_CAPTURED_STANDARD_STREAMS_H_
#define GEOSHIFT_TESTING_CAPTURED_STANDARD_STREAMS_H_

// For tests only: standard streams that keep what is written to them, in place of the
// host's for the object's lifetime, so that a test reads the program's plain texts without
// redirecting the process's descriptors, and says what kind of terminal standard error is.

#include <string>
#include <string_view>

#include "host/standard_streams.h"

namespace geoshift {

class CapturedStandardStreams final : public StandardStreams {
 public:
  CapturedStandardStreams() : replaced_(ReplaceStandardStreams(this)) {}
  ~CapturedStandardStreams() override { ReplaceStandardStreams(replaced_); }
  CapturedStandardStreams(const CapturedStandardStreams&) = delete;
  CapturedStandardStreams& operator=(const CapturedStandardStreams&) = delete;

  bool WriteOutput(std::string_view bytes) override {
    output.append(bytes);
    return true;
  }
  bool WriteError(std::string_view bytes) override {
    error.append(bytes);
    return true;
  }
  bool ErrorIsTerminal() override { return errorColumns != 0; }
  int ErrorColumns() override { return errorColumns; }

  std::string output;
  std::string error;
  // Standard error's terminal width; 0: standard error is no terminal.
  int errorColumns = 0;

 private:
  StandardStreams* replaced_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_CAPTURED_STANDARD_STREAMS_H_
