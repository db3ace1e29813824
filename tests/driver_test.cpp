// End-to-end runs of the driver itself: the dialogue, the two files, the header copy and
// the sample map.
#include <gtest/gtest.h>

#include <string>

#include "driver/dialogue_texts.h"
#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});

TEST(Driver, HoldsTheDialogueAndAnnouncesEachPhase) {
  MapFolder folder;
  folder.Write("town.mif", kHeader);
  RunResult run = folder.Run(Answers("town", "1", "2", "3", "4", "5", "6", "7"));
  EXPECT_EQ(run.exitStatus, kComplete);
  const std::string expected = EchoedDialogue("town", "1", "2", "3", "4", "5", "6", "7") +
                               CrLf({kOpeningFiles, kHeaderStart, kDataStart});
  EXPECT_TRUE(run.console.starts_with(expected)) << run.console;
}

TEST(Driver, HeaderAloneIsCopiedWithItsEmptyLine) {
  MapFolder folder;
  folder.Write("town.mif", kHeader);
  EXPECT_EQ(folder.Run(IdentityAnswers("town")).exitStatus, kComplete);
  // The output ends with one 0x1A byte after the last line. Read gives an optional, so a file that
  // was not written fails the comparison too.
  EXPECT_EQ(folder.Read("town_new.mif"), kHeader + "\x1a");
}

// Only the Data line ends the header; an empty line or a line of blanks before it is
// copied as a header line, and so is a keyword line.
TEST(Driver, HeaderEndsAtItsDataLineOnly) {
  MapFolder folder;
  // Region 1 stands before Data and must come out untouched, while Point 1 2 after it is converted
  // and rewritten with seven decimals.
  folder.Write("town.mif", CrLf({"Version 300", "   ", "", "Region 1", "Data", "", "Point 1 2"}));
  EXPECT_EQ(folder.Run(IdentityAnswers("town")).exitStatus, kComplete);
  EXPECT_EQ(folder.Read("town_new.mif"), CrLf({"Version 300", "   ", "", "Region 1", "Data", "",
                                               "Point    1.0000000   2.0000000"}) +
                                             "\x1a");
}

TEST(Driver, HeaderWithoutDataLineReadsPastTheEnd) {
  MapFolder folder;
  folder.Write("town.mif", CrLf({"Version 300", "Columns 1", ""}));
  RunResult run = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_NE(run.console.find(ReportHeader(63, 54)), std::string::npos) << run.console;
  EXPECT_EQ(folder.Read("town_new.mif.partial"), CrLf({"Version 300", "Columns 1", ""}) + "\x1a");
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

TEST(Driver, MissingMapStopsAtTheOpenAndWritesNothing) {
  MapFolder folder;
  RunResult run = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_NE(run.console.find(ReportHeader(57, 63)), std::string::npos) << run.console;
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
  EXPECT_FALSE(folder.Read("town_new.mif.partial").has_value());
}

TEST(Driver, ExistingNewMapIsNeverReplaced) {
  MapFolder folder;
  folder.Write("town.mif", kHeader + CrLf({"Point 1 2"}));
  folder.Write("town_new.mif", "earlier run\r\n");
  RunResult run = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_NE(run.console.find(ReportHeader(58, 64)), std::string::npos) << run.console;
  EXPECT_EQ(folder.Read("town_new.mif"), "earlier run\r\n");
  EXPECT_FALSE(folder.Read("town_new.mif.partial").has_value()) << "nothing begun";
}

TEST(Driver, NameWithAFolderOpensAndWritesInThatFolder) {
  MapFolder folder;
  folder.Write("maps/town.mif", kHeader + CrLf({"Point 1 2"}));
  // The typed name holds a single backslash, which has to act as a folder separator on the host.
  EXPECT_EQ(folder.Run(IdentityAnswers("maps\\town")).exitStatus, kComplete);
  EXPECT_EQ(folder.Read("maps/town_new.mif"),
            kHeader + CrLf({"Point    1.0000000   2.0000000"}) + "\x1a");
  // Guards against the folder being dropped from the output's name, which would put the new map at
  // the top level.
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

// The sample map with the answers the README gives: a shift of every point by -0.0032 in X
// and +0.0032 in Y, worked out by hand in tests/fixtures/town_new.mif.
TEST(Driver, SampleMapConvertsAsTheReadmeShows) {
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  // After the name come old X and Y, new X and Y, angle, and scale X and Y. Moving 0, 0 to
  // -0.0032, 0.0032 with angle 0 and scales of 1 leaves a pure shift.
  RunResult run = folder.Run(Answers("town", "0", "0", "-0.0032", "0.0032", "0", "1", "1"));
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_EQ(folder.Read("town_new.mif"), ReadSourceFile("tests/fixtures/town_new.mif"));
  // The console names the objects in map order on the line after the data message, each followed
  // by a blank, so a skipped or repeated object breaks the match.
  EXPECT_NE(run.console.find(std::string(kDataStart) +
                             "\r\nRegion Pline Pline Multiple Line Point Arc Ellipse Text "),
            std::string::npos);
}

}  // namespace
}  // namespace geoshift::testing
