#include "run/error_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "host/charset.h"
#include "run/run_control.h"
#include "testing/captured_standard_streams.h"
#include "testing/fake_error_texts.h"
#include "testing/in_locale.h"
#include "testing/memory_settings_store.h"
#include "testing/transcript_console.h"

namespace geoshift {
namespace {

// The report header as the program holds it, in code page 932. The lines on standard error
// are compared in UTF-8 (they leave in the locale's character set), so that every character
// of them is checked.
const std::string kHeader5Error64 = "GEOSHIFT [5\x8ds]:\x83G\x83\x89\x81[[64]";
const std::string kText64 =  // ファイルは既に存在します, as the catalogue gives it
    "\x83t\x83@\x83\x43\x83\x8b\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7";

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
  InLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.available());
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySettingsStore store;  // the report writes the error record
    FakeErrorTexts catalogue({{kFileExists, kText64}});
    CapturedStandardStreams streams;
    ConsoleScript script;
    namedFile = c.named;
    sayStops = c.sayStops;
    const int status = RunProgram("/usr/bin/geoshift", c.driver, MakeTranscriptConsole(script));
    SayStopsOnStandardError(false);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(streams.error, Cp932ToUtf8(c.line));
  }
}

// See docs/behaviour.md, "A catalogue that cannot be used is said to be missing".
TEST(ReportTextOfARun, IsTheCataloguesOwnOrSaysTheCatalogueIsMissing) {
  const std::string missing =  // エラー文のカタログを読み込めません
      "\x83\x47\x83\x89\x81\x5b\x95\xb6\x82\xcc\x83\x4a\x83\x5e\x83\x8d\x83\x4f\x82\xf0"
      "\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
  const std::string prompt =
      "\r\n\x94\x43\x88\xd3\x82\xcc\x83L\x81[\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe"
      "\x82\xb3\x82\xa2";  // 任意のキーを押してください
  struct Case {
    const char* what;
    bool loads;
    std::map<int, std::string> texts;
    std::string shown;  // on the console between the header and the prompt
    std::string line;   // standard error
  };
  const Case cases[] = {
      {"the catalogue's text",
       true,
       {{kFileExists, kText64}},
       "\r\n" + kText64,
       "geoshift: " + kHeader5Error64 + " " + kText64 + "\n"},
      {"a text of two lines is one line on standard error",
       true,
       {{kFileExists, "a\r\nb "}},
       "\r\na\r\nb ",
       "geoshift: " + kHeader5Error64 + " a  b\n"},
      {"no text for the number: the header alone",
       true,
       {{kFileNotFound, kText64}},
       "",
       "geoshift: " + kHeader5Error64 + "\n"},
      {"no catalogue to be had",
       false,
       {{kFileExists, kText64}},
       "\r\n" + missing,
       "geoshift: " + kHeader5Error64 + " " + missing + "\n"},
  };
  InLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.available());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySettingsStore store;
    FakeErrorTexts catalogue(c.texts);
    catalogue.loads = c.loads;
    CapturedStandardStreams streams;
    ConsoleScript script;
    namedFile.clear();
    EXPECT_EQ(RunProgram("/usr/bin/geoshift", FailsAt5, MakeTranscriptConsole(script)),
              kExitErrorReport);
    EXPECT_EQ(script.written, "\r\n" + kHeader5Error64 + c.shown + prompt + "\r\n");
    EXPECT_EQ(streams.error, Cp932ToUtf8(c.line));
    // The standard error line and the console each ask, with the console's buffer.
    EXPECT_EQ(catalogue.bufferSizesAsked,
              (std::vector<size_t>{kConsoleErrorTextBuffer, kConsoleErrorTextBuffer}));
  }
}

// What the dialogue says at the terminal about a file before it is opened: the words of
// the report's standard error line, without the statement that is not under way.
TEST(FileErrorNote, NamesTheFileTheErrorAndItsWords) {
  const std::string missing =  // エラー文のカタログを読み込めません
      "\x83\x47\x83\x89\x81\x5b\x95\xb6\x82\xcc\x83\x4a\x83\x5e\x83\x8d\x83\x4f\x82\xf0"
      "\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
  const std::string error64 = "\x83G\x83\x89\x81[[64]";  // エラー[64]
  struct Case {
    const char* what;
    bool loads;
    std::map<int, std::string> texts;
    std::string note;
  };
  const Case cases[] = {
      {"the catalogue's text",
       true,
       {{kFileExists, kText64}},
       "town_new.mif: " + error64 + " " + kText64},
      {"a text of two lines on one line",
       true,
       {{kFileExists, "a\r\nb "}},
       "town_new.mif: " + error64 + " a  b"},
      {"no text for the number: the number alone", true, {}, "town_new.mif: " + error64},
      {"no catalogue to be had", false, {}, "town_new.mif: " + error64 + " " + missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeErrorTexts catalogue(c.texts);
    catalogue.loads = c.loads;
    EXPECT_EQ(FormatFileErrorNote("town_new.mif", kFileExists), c.note);
  }
}

}  // namespace
}  // namespace geoshift
