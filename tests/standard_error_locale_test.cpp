// What the notes and error lines on standard error are made of in each locale: the locale's
// own character set, a '?' for each character it lacks, never the code page 932 bytes the
// program holds inside. Standard output of the stream host keeps its documented bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

const std::string kSample = ReadSourceFile("examples/town.mif");

struct LocaleCase {
  const char* what;
  const char* locale;
  bool withMap;                        // the sample as town.mif
  std::string answers;                 // the dialogue's; empty: a command line
  std::vector<std::string> arguments;  // the command line's
  int status;
  std::string errors;  // all of standard error, exact
};

// A missing map's error line, the note of lines copied unmoved, a usage error naming an
// argument of code page 932 text (角), and a name escaped with 角 in it, in the C locale (ASCII)
// and in a UTF-8 one.
const std::vector<LocaleCase> kCases = {
    {"a missing map, C",
     "C",
     false,
     IdentityAnswers("nomap"),
     {},
     kReported,
     "nomap.mif: GEOSHIFT [57?]:???[63] ????????????\n"},
    {"a missing map, UTF-8",
     "C.UTF-8",
     false,
     IdentityAnswers("nomap"),
     {},
     kReported,
     "nomap.mif: GEOSHIFT [57行]:エラー[63] ファイルが見つかりません\n"},
    {"the unmoved lines, C",
     "C",
     true,
     IdentityAnswers("town"),
     {},
     kComplete,
     "town.mif: ????????????: Rect 1, Multipoint 1, Center 1 (--all-objects / "
     "MoveAllObjects=1 ?\?\?)\n"},
    {"the unmoved lines, UTF-8",
     "C.UTF-8",
     true,
     IdentityAnswers("town"),
     {},
     kComplete,
     "town.mif: 座標を変換せずに写した行: Rect 1, Multipoint 1, Center 1 (--all-objects / "
     "MoveAllObjects=1 で移動)\n"},
    {"a missing map on the command line, C",
     "C",
     false,
     "",
     {"nomap"},
     kReported,
     "nomap.mif: GEOSHIFT [57?]:???[63] ????????????\n"},
    {"a usage error naming code page 932 text, C",
     "C",
     false,
     "",
     {"--angle=\x8a\x70", "town"},
     64,
     "geoshift: option '--angle': not a number: '?' (see geoshift --help)\n"},
    {"an escaped name stays escaped, its Japanese a '?', C",
     "C",
     false,
     "",
     {"a\x1b\x8a\x70"},
     kReported,
     "'a'$'\\033''?': not converted: a name the file name question cannot take\n"},
};

TEST(StandardErrorInTheLocale, NotesAndErrorLinesAreInTheLocalesCharacterSet) {
  for (const LocaleCase& c : kCases) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    if (c.withMap) folder.Write("town.mif", kSample);
    RunOptions options;
    options.locale = c.locale;
    const RunResult run = c.answers.empty() ? folder.RunCommandLine(c.arguments, c.locale)
                                            : folder.Run(c.answers, options);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.errors, c.errors);
  }
}

// The stream host's console in the C locale is still the program's own code page 932 bytes:
// only standard error changed.
TEST(StandardErrorInTheLocale, TheStreamHostsConsoleKeepsItsCodePage932Bytes) {
  MapFolder folder;
  const RunResult run = folder.Run(IdentityAnswers("nomap"));
  EXPECT_EQ(run.exitStatus, kReported);
  // ファイルが見つかりません, after the report's header.
  EXPECT_NE(run.console.find(ReportHeader(57, 63) +
                             "\r\n\x83t\x83@\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82"
                             "\xe8\x82\xdc\x82\xb9\x82\xf1"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(run.errors, "nomap.mif: GEOSHIFT [57?]:???[63] ????????????\n");
}

}  // namespace
}  // namespace geoshift::testing
