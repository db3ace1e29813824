// Map names and arguments that hold control bytes: standard error shows them escaped, so
// that a planted file name cannot drive the terminal, and a name the dialogue cannot be
// given fails its own map alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

const std::string kSample = ReadSourceFile("examples/town.mif");
const std::string kSampleConverted = ReadSourceFile("tests/fixtures/town_new.mif");
const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});

// Two maps' names without their extension, and their .mif files' names as standard error
// shows them. ESC ] 0 ; ... BEL retitles a terminal.
const std::string kRetitling =
    "a\x1b]0;owned\x07"
    "b";
const std::string kRetitlingShown = "'a'$'\\033'']0;owned'$'\\a''b.mif'";
const std::string kDeleting = "del\x7f";  // DEL is a character the file name question takes
const std::string kDeletingShown = "'del'$'\\177''.mif'";

// The bytes a terminal would act on: C0 controls but the line feed, DEL, and the C1
// controls in UTF-8.
bool HoldsTerminalControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      return true;
    }
  }
  return false;
}

// The note a complete conversion of the sample leaves, in each locale's character set.
std::string SampleNote(const std::string& map, bool utf8) {
  const std::string copied =
      utf8 ? "\xe5\xba\xa7\xe6\xa8\x99\xe3\x82\x92\xe5\xa4\x89\xe6\x8f\x9b\xe3\x81\x9b\xe3\x81\x9a"
             "\xe3\x81\xab\xe5\x86\x99\xe3\x81\x97\xe3\x81\x9f\xe8\xa1\x8c"
           : std::string(12, '?');  // 座標を変換せずに写した行, in ASCII
  // " (--all-objects / MoveAllObjects=1 で移動)": what moves them.
  const std::string movedBy =
      utf8 ? " (--all-objects / MoveAllObjects=1 \xe3\x81\xa7\xe7\xa7\xbb\xe5\x8b\x95)"
           : " (--all-objects / MoveAllObjects=1 ?\?\?)";
  return map + ": " + copied + ": Rect 1, Multipoint 1, Center 1" + movedBy + "\n";
}

// A batch of a map whose name holds ESC and BEL, one whose name holds DEL and a plain one:
// the first cannot be typed at the file name question and fails alone, named escaped; the
// others are converted to the bytes a plain name gives, the DEL map's note naming it
// escaped.
TEST(OddNames, ABatchConvertsPastANameTheQuestionCannotTake) {
  for (const std::string locale : {"C", "C.UTF-8"}) {
    for (const std::string jobs : {"1", "4"}) {
      SCOPED_TRACE(locale + " --jobs " + jobs);
      MapFolder folder;
      for (const std::string& name : {kRetitling, kDeleting, std::string("town")}) {
        folder.Write(name + ".mif", kSample);
      }
      const RunResult run = folder.RunCommandLine(
          {"--jobs", jobs, "--to=-0.0032,0.0032", kRetitling + ".mif", kDeleting, "town"}, locale);
      EXPECT_EQ(run.exitStatus, kReported);
      EXPECT_FALSE(HoldsTerminalControl(run.errors)) << run.errors;
      const bool utf8 = locale == "C.UTF-8";
      EXPECT_EQ(run.errors, kRetitlingShown +
                                ": not converted: a name the file name question cannot take\n" +
                                SampleNote(kDeletingShown, utf8) + SampleNote("town.mif", utf8));
      EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""), kSampleConverted));
      EXPECT_TRUE(SameBytes(folder.Read(kDeleting + "_new.mif").value_or(""), kSampleConverted));
      EXPECT_FALSE(folder.Read(kRetitling + "_new.mif").has_value());
    }
  }
}

// U+009B, the one-byte CSI, in a UTF-8 name: code page 932 cannot spell it, so that map
// fails alone, its name escaped.
TEST(OddNames, AC1ControlInAUtf8NameFailsThatMapAlone) {
  MapFolder folder;
  folder.Write("csi\xc2\x9b.mif", kSample);
  folder.Write("town.mif", kSample);
  const RunResult run = folder.RunCommandLine({"csi\xc2\x9b", "town"}, "C.UTF-8");
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_EQ(run.errors, "'csi'$'\\302\\233': not converted: a name code page 932 cannot spell\n" +
                            SampleNote("town.mif", true));
  EXPECT_TRUE(folder.Read("town_new.mif").has_value());
}

// A report's line names the map escaped, from the command line and from the dialogue.
TEST(OddNames, AReportNamesTheMapEscaped) {
  MapFolder folder;
  folder.Write(kDeleting + ".mif", kHeader + CrLf({"Point 1 1", "Point 1E600 1"}));
  const std::string prefix = kDeletingShown + ":7: GEOSHIFT [";
  const RunResult given = folder.RunCommandLine({kDeleting});
  EXPECT_EQ(given.exitStatus, kReported);
  EXPECT_EQ(given.errors.substr(0, prefix.size()), prefix) << given.errors;
  EXPECT_FALSE(HoldsTerminalControl(given.errors)) << given.errors;
  MapFolder dialogue;
  dialogue.Write(kDeleting + ".mif", kHeader + CrLf({"Point 1 1", "Point 1E600 1"}));
  const RunResult asked = dialogue.Run(IdentityAnswers(kDeleting));
  EXPECT_EQ(asked.exitStatus, kReported);
  EXPECT_EQ(asked.errors.substr(0, prefix.size()), prefix) << asked.errors;
  EXPECT_FALSE(HoldsTerminalControl(asked.errors)) << asked.errors;
}

// A usage error shows the argument it names escaped; nothing is converted.
TEST(OddNames, AUsageErrorShowsTheArgumentEscaped) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  const RunResult run = folder.RunCommandLine({"--angle=\x1b[2J", "town"}, "C.UTF-8");
  EXPECT_EQ(run.exitStatus, 64);
  EXPECT_EQ(run.errors,
            "geoshift: option '--angle': not a number: $'\\033''[2J' (see geoshift --help)\n");
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

}  // namespace
}  // namespace geoshift::testing
