/*
 * Checks the exact bytes a whole run leaves on standard error when it fails or is stopped. Each
 * case sets two globals, runs a small driver through RunProgram over a scripted console while
 * standard error is redirected to a temporary file, and compares the exit status and the captured
 * text. The drivers are plain functions without arguments, so the globals are how a case reaches
 * them.
 */
#include "run/error_report.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/run_state.h"
#include "run/run_control.h"
#include "testing/temp_config_home.h"
#include "testing/transcript_console.h"

namespace geoshift {
namespace {

// The line of the report header as standard error shows it in the C locale.
const std::string kHeader5Error64 = "GEOSHIFT [5\x8ds]:\x83G\x83\x89\x81[[64]";
// Some second bytes are written as escapes because a hex escape takes in every hex digit after it:
// \x83 followed by a plain C would be read as one number.
const std::string kText64 =  // ファイルは既に存在します, from the catalogue
    "\x83t\x83@\x83\x43\x83\x8b\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7";

// What the process writes to standard error meanwhile.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    char name[] = "/tmp/geoshift-stderr-XXXXXX";
    file_ = mkstemp(name);
    // The file has no name from here on but lives until its descriptor is closed, so nothing is
    // left behind.
    unlink(name);
    saved_ = dup(STDERR_FILENO);
    dup2(file_, STDERR_FILENO);
  }
  ~CapturedStandardError() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(file_);
  }
  std::string Text() const {
    std::string text;
    char buffer[4096];
    // Descriptor 2 is a duplicate of file_ and shares its offset; pread with an offset of its own
    // reads from the start without moving the place where standard error writes next.
    for (off_t at = 0;;) {
      const ssize_t n = pread(file_, buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
  }

 private:
  int file_ = -1;
  int saved_ = -1;
};

// The file named before the error, for the drivers below.
std::string namedFile;
bool sayStops = false;

void FailsAt5() {
  SetMainModule("GEOSHIFT");
  SetCurrentModule("GEOSHIFT");
  if (!namedFile.empty()) NameReportedFile(namedFile);
  SayStopsOnStandardError(sayStops);
  Statement(5);
  RaiseError(kFileExists, 0);
}

// Takes the same path as FailsAt5, but kInterruption ends in the interruption text and status
// instead of an error report.
void StopsAt5() {
  SetMainModule("GEOSHIFT");
  SetCurrentModule("GEOSHIFT");
  if (!namedFile.empty()) NameReportedFile(namedFile);
  SayStopsOnStandardError(sayStops);
  Statement(5);
  RaiseError(kInterruption, 0);
}

struct LineCase {
  const char* what;
  DriverFunction driver;
  std::string named;
  bool sayStops;
  int status;
  std::string line;  // all of standard error
};

TEST(ErrorLineOfARun, NamesTheFileOrTheProgramAndIsWrittenAtTheEnd) {
  const std::string interrupted =
      "GEOSHIFT [5\x8ds] \x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
  const LineCase cases[] = {
      {"before any file is named, the program", FailsAt5, "", false, kExitErrorReport,
       "geoshift: " + kHeader5Error64 + " " + kText64 + "\n"},
      {"a file named without a channel", FailsAt5, "town_new.mif", false, kExitErrorReport,
       "town_new.mif: " + kHeader5Error64 + " " + kText64 + "\n"},
      {"a stop says nothing unless asked", StopsAt5, "town.mif", false, kExitInterrupted, ""},
      {"a stop asked to say so", StopsAt5, "town.mif", true, kExitInterrupted,
       "town.mif: " + interrupted + "\n"},
      {"no file named, a stop asked to say so", StopsAt5, "", true, kExitInterrupted,
       "geoshift: " + interrupted + "\n"},
  };
  // The last case follows one that named town.mif, so it also shows that a name does not carry
  // over into the next run.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempConfigHome home;
    ConsoleScript script;
    namedFile = c.named;
    sayStops = c.sayStops;
    std::string errors;
    int status = -1;
    {
      CapturedStandardError captured;
      status = RunProgram("/usr/bin/geoshift", c.driver, MakeTranscriptConsole(script));
      // Read after RunProgram has returned, since held lines are written only at the end of the
      // run, and before the destructor closes the file.
      errors = captured.Text();
    }
    // The setting survives a run, so it is switched off for whatever test comes next.
    SayStopsOnStandardError(false);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(errors, c.line);
  }
}

}  // namespace
}  // namespace geoshift
