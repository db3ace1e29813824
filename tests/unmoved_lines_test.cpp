// The note on standard error at the normal end of a run that copied lines without moving
// their coordinates, as a script sees it through the stream host.
#include <gtest/gtest.h>

#include <string>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

// 座標を変換せずに写した行, as UTF-8.
const std::string kCopiedUnmovedUtf8 = "座標を変換せずに写した行";
// " (--all-objects / MoveAllObjects=1 で移動)": what moves them, as UTF-8.
const std::string kMovedByUtf8 = " (--all-objects / MoveAllObjects=1 で移動)";

// Every kind the note names, in letter cases a file may use, a region with its centre and a
// text with its label line.
const std::string kEveryUnmovedKind = CrLf({"Version 300",
                                            "Columns 0",
                                            "Data",
                                            "",
                                            "Region  1",
                                            "  2",
                                            "1 2",
                                            "3 4",
                                            "    Center 2 3",
                                            "RECT 1 2 3 4",
                                            "Roundrect 1 2 3 4",
                                            "  0.5",
                                            "multipoint 2",
                                            "1 2",
                                            "3 4",
                                            "Collection 1",
                                            "Point 5 6",
                                            "Text \"a\"",
                                            "  1 2 3 4",
                                            "  Angle 0",
                                            "  Label Line Simple 10.0 20.0"});

// The program in the map's folder with the identity answers; its standard error.
std::string NoteOfRun(const MapFolder& folder, int& status) {
  ProgramProcess program({folder.path().string(), (folder.path() / "config").string(),
                          IdentityAnswers("town"), false});
  EXPECT_TRUE(program.Started());
  status = program.Wait();
  return program.Errors();
}

TEST(UnmovedLinesAtTheEnd, NamesEachKindCopiedAtTheEndOfTheRun) {
  MapFolder folder;
  folder.Write("town.mif", kEveryUnmovedKind);
  int status = -1;
  const std::string errors = NoteOfRun(folder, status);
  EXPECT_EQ(status, kComplete);
  // In the C locale a '?' for each character ASCII lacks, never the code page 932 bytes.
  // See docs/behaviour.md, "Standard error is in the locale's character set".
  EXPECT_EQ(errors,
            "town.mif: ????????????: Rect 1, Roundrect 1, Multipoint 1, Collection 1, Center 1, "
            "Label 1 (--all-objects / MoveAllObjects=1 ?\?\?)\n");
}

TEST(UnmovedLinesAtTheEnd, TheSampleMapsNoteInAUtf8Locale) {
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  int status = -1;
  // Standard error alone on the command's output.
  const std::string errors = e2e::RunCommand(
      {"sh", "-c",
       "cd '" + folder.path().string() + "' && printf 'town\\n0\\n0\\n0\\n0\\n0\\n1\\n1\\n' | '" +
           GEOSHIFT_BINARY + "' 2>&1 >/dev/null"},
      &status, {{"LC_ALL", "C.UTF-8"}, {"HOME", folder.path().string()}});
  EXPECT_EQ(status, kComplete);
  EXPECT_EQ(errors, "town.mif: " + kCopiedUnmovedUtf8 + ": Rect 1, Multipoint 1, Center 1" +
                        kMovedByUtf8 + "\n");
}

TEST(UnmovedLinesAtTheEnd, NoneWhenEveryLineWasConvertedOrWhenTheRunStopped) {
  {
    MapFolder folder;
    folder.Write("town.mif",
                 CrLf({"Version 300", "Data", "", "Point 1 2", "    Symbol (35,0,12)"}));
    int status = -1;
    EXPECT_EQ(NoteOfRun(folder, status), "");
    EXPECT_EQ(status, kComplete);
  }
  {
    // A Rect copied, then a region that breaks off: the report, and no note (standard
    // error holds the report's own line alone).
    MapFolder folder;
    folder.Write("town.mif", CrLf({"Version 300", "Data", "", "Rect 1 2 3 4", "Region 1", "3"}));
    int status = -1;
    const std::string errors = NoteOfRun(folder, status);
    EXPECT_EQ(errors.find("Rect 1"), std::string::npos) << errors;
    EXPECT_EQ(errors.substr(0, 22), "town.mif:6: GEOSHIFT [") << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_EQ(status, kReported);
  }
}

}  // namespace
}  // namespace geoshift::testing
