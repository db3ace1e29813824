// The names of a map's files in the dialogue run through the stream host: the extension
// found in any letter case and kept by the new files, and a wrong name reported where it
// always was, after all eight answers, since the next line of a stream is the next
// question's.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/dialogue_texts.h"
#include "run/error_report.h"
#include "tests/map_run.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});
const std::string kMap = kHeader + CrLf({"Point 1 2"});
const std::string kNewMap = kHeader + CrLf({"Point    1.0000000   2.0000000"}) + "\x1a";
const std::string kTable = "\"Tokyo\"\r\n";

struct ExtensionCase {
  const char* what;
  std::vector<std::string> maps;  // files holding the map
  std::string typed;
  std::string newMap;  // the one new map written
  std::vector<std::pair<std::string, std::string>> tables;
  std::string newTable;  // the one new table written ("" for none)
};

const std::vector<ExtensionCase> kExtensionCases = {
    {"capitals", {"TOWN.MIF"}, "TOWN", "TOWN_new.MIF", {}, ""},
    {"mixed case", {"town.Mif"}, "town", "town_new.Mif", {}, ""},
    {"in a folder", {"maps/TOWN.MIF"}, "maps/TOWN", "maps/TOWN_new.MIF", {}, ""},
    {"lower case first", {"town.mif", "town.MIF"}, "town", "town_new.mif", {}, ""},
    {"the others in the fixed order", {"town.MIF", "town.mIf"}, "town", "town_new.mIf", {}, ""},
    {"the table keeps its own spelling too",
     {"TOWN.MIF"},
     "TOWN",
     "TOWN_new.MIF",
     {{"TOWN.MID", kTable}},
     "TOWN_new.MID"},
    {"the table's own spelling is its own",
     {"TOWN.MIF"},
     "TOWN",
     "TOWN_new.MIF",
     {{"TOWN.mid", kTable}},
     "TOWN_new.mid"},
};

// Every spelling of a name's new map and new table that might have been written.
std::vector<std::string> NewFileSpellings(const std::string& typed) {
  std::vector<std::string> names;
  for (const char* extension : {".mif", ".MIF", ".Mif", ".mIf", ".mid", ".MID"}) {
    names.push_back(typed + "_new" + extension);
  }
  return names;
}

TEST(MapExtension, IsFoundInAnyLetterCaseAndKeptByTheNewFiles) {
  for (const ExtensionCase& c : kExtensionCases) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    std::filesystem::create_directory(folder.path() / "maps");
    for (const std::string& map : c.maps) folder.Write(map, kMap);
    for (const auto& [name, bytes] : c.tables) folder.Write(name, bytes);
    const RunResult run = folder.Run(IdentityAnswers(c.typed));
    EXPECT_EQ(run.exitStatus, kComplete) << run.errors;
    EXPECT_EQ(folder.Read(c.newMap), kNewMap);
    if (!c.newTable.empty()) {
      EXPECT_EQ(folder.Read(c.newTable), kTable);
    }
    for (const std::string& other : NewFileSpellings(c.typed)) {
      if (other != c.newMap && other != c.newTable) {
        EXPECT_FALSE(folder.Read(other).has_value()) << other;
      }
    }
  }
}

// GDAL reads the new pair of a map from Windows, its attributes with it.
TEST(MapExtension, GdalReadsTheNewMapWithItsTable) {
  int status = -1;
  e2e::RunCommand({"ogrinfo", "--version"}, &status);
  if (status != 0) GTEST_SKIP() << "GDAL's ogrinfo is missing: run scripts/install-deps as root";
  MapFolder folder;
  folder.Write("TOWN.MIF", kMap);
  folder.Write("TOWN.MID", kTable);
  ASSERT_EQ(folder.Run(Answers("TOWN", "0", "0", "1", "1", "0", "1", "1")).exitStatus, kComplete);
  const std::string read = e2e::RunCommand(
      {"ogrinfo", "-ro", "-al", "-q", (folder.path() / "TOWN_new.MIF").string()}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(read.find("Name (String) = Tokyo"), std::string::npos) << read;
  EXPECT_NE(read.find("POINT (2 3)"), std::string::npos) << read;
}

// The catalogue's texts of errors 63 and 64 (ファイルが見つかりません, ファイルは既に存在します).
const std::string kText63 =
    "\x83t\x83@\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
const std::string kText64 =
    "\x83t\x83@\x83\x43\x83\x8b\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7";

struct WrongNameCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  unsigned statement;
  int error;
  std::string text;
  std::string errorLine;  // the start of standard error
};

// Every byte of the console as it always was: the eight questions, the opening, and the
// report, with nothing said between the name and the next question.
TEST(WrongNameFromAStream, IsReportedAfterAllEightAnswersWithTheBytesAsEver) {
  const WrongNameCase cases[] = {
      {"no map", {}, 57, 63, kText63, "nomap.mif: GEOSHIFT [57\x8d\x73]"},
      {"the new map there already",
       {{"nomap.mif", kMap}, {"nomap_new.mif", "mine"}},
       58,
       64,
       kText64,
       "nomap_new.mif: GEOSHIFT [58\x8d\x73]"},
  };
  for (const WrongNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    for (const auto& [name, bytes] : c.files) folder.Write(name, bytes);
    const RunResult run = folder.Run(IdentityAnswers("nomap"));
    EXPECT_EQ(run.exitStatus, kReported);
    const std::string expected = EchoedDialogue("nomap", "0", "0", "0", "0", "0", "1", "1") +
                                 CrLf({kOpeningFiles}) + ReportHeader(c.statement, c.error) +
                                 "\r\n" + c.text + std::string(kPressAnyKey);
    EXPECT_EQ(run.console, expected);
    EXPECT_TRUE(run.errors.starts_with(InTheCLocale(c.errorLine))) << run.errors;
  }
}

}  // namespace
}  // namespace geoshift::testing
