// The command line's -o and --force with the real program: where the new map and its table
// go, the usage error of one file for several maps, the refusals that stay without --force,
// and a replacement that never follows a link nor replaces the map or its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSample = ReadSourceFile("examples/town.mif");
const std::string kSampleConverted = ReadSourceFile("tests/fixtures/town_new.mif");
const std::string kTable = "\"a\"\r\n\"b\"\r\n";
const std::string kOld = "an older file\n";
const std::string kTo = "--to=-0.0032,0.0032";

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct OutputCase {
  std::vector<std::string> arguments;  // after --to; the folder holds town.mif/.mid, a.mif
  std::vector<std::string> existing;   // files holding kOld before the run
  int status;
  std::string firstErrorLine;       // its start; empty: no error line
  std::vector<std::string> maps;    // each holds the converted sample afterwards
  std::vector<std::string> tables;  // each holds town.mid's bytes afterwards
  std::vector<std::string> kept;    // each still holds kOld afterwards
};

// A folder "sub" exists in every case; nothing else is written than what a case names.
const std::vector<OutputCase> kCases = {
    {{"-o", "out.mif", "town"}, {}, 0, "", {"out.mif"}, {"out.mid"}, {}},
    {{"--output=OUT.MIF", "town"}, {}, 0, "", {"OUT.MIF"}, {"OUT.MID"}, {}},
    {{"-o", "out", "town"}, {}, 0, "", {"out.mif"}, {"out.mid"}, {}},
    {{"-osub/x.mif", "town"}, {}, 0, "", {"sub/x.mif"}, {"sub/x.mid"}, {}},
    {{"-o", "sub", "town"}, {}, 0, "", {"sub/town.mif"}, {"sub/town.mid"}, {}},
    {{"-o", "sub/", "town", "a"}, {}, 0, "", {"sub/town.mif", "sub/a.mif"}, {"sub/town.mid"}, {}},
    {{"-o", "out.mif", "town", "a"},
     {},
     64,
     "geoshift: option '-o' names one file, for one map only; give an existing folder for "
     "several (see geoshift --help)",
     {},
     {},
     {}},
    {{"-o", "nofolder/out.mif", "town"},
     {},
     1,
     "nofolder/out.mif: GEOSHIFT [58?]:???[",
     {},
     {},
     {}},
    {{"-o", "sub/", "town", "-o", "sub/.mif"}, {}, 1, "", {}, {}, {}},
    // Without --force every existing output is refused, as beside the map.
    {{"-o", "out.mif", "town"},
     {"out.mif"},
     1,
     "out.mif: GEOSHIFT [58?]:???[64]",
     {},
     {},
     {"out.mif"}},
    {{"-o", "out.mif", "town"},
     {"out.mid"},
     1,
     "out.mid: GEOSHIFT [58?]:???[64]",
     {},
     {},
     {"out.mid"}},
    {{"-o", "sub", "town"},
     {"sub/town.mif"},
     1,
     "sub/town.mif: GEOSHIFT [58?]:???[64]",
     {},
     {},
     {"sub/town.mif"}},
    {{"-o", ".", "town"}, {}, 1, "./town.mif: GEOSHIFT [58?]:???[64]", {}, {}, {}},
    {{"town"},
     {"town_new.mif"},
     1,
     "town_new.mif: GEOSHIFT [58?]:???[64]",
     {},
     {},
     {"town_new.mif"}},
    // With --force they are replaced, the new map and its table.
    {{"--force", "-o", "out.mif", "town"},
     {"out.mif", "out.mid"},
     0,
     "",
     {"out.mif"},
     {"out.mid"},
     {}},
    {{"--force", "-o", "sub", "town"},
     {"sub/town.mif"},
     0,
     "",
     {"sub/town.mif"},
     {"sub/town.mid"},
     {}},
    {{"--force", "town"},
     {"town_new.mif", "town_new.mid"},
     0,
     "",
     {"town_new.mif"},
     {"town_new.mid"},
     {}},
    // But never the map itself.
    {{"--force", "-o", ".", "town"}, {}, 1, "./town.mif: GEOSHIFT [58?]:???[64]", {}, {}, {}},
    {{"--force", "-o", "town.mif", "town"}, {}, 1, "town.mif: GEOSHIFT [58?]:???[64]", {}, {}, {}},
};

TEST(OutputPaths, EachFormAndItsErrors) {
  for (const OutputCase& c : kCases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    MapFolder folder;
    folder.Write("town.mif", kSample);
    folder.Write("town.mid", kTable);
    folder.Write("a.mif", kSample);
    fs::create_directory(folder.path() / "sub");
    for (const std::string& name : c.existing) folder.Write(name, kOld);
    std::vector<std::string> arguments = {kTo};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult run = folder.RunCommandLine(arguments);
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    if (!c.firstErrorLine.empty()) {
      EXPECT_EQ(FirstLine(run.errors).substr(0, c.firstErrorLine.size()), c.firstErrorLine);
    }
    for (const std::string& name : c.maps) {
      EXPECT_TRUE(SameBytes(folder.Read(name).value_or(""), kSampleConverted)) << name;
    }
    for (const std::string& name : c.tables) EXPECT_EQ(folder.Read(name), kTable) << name;
    for (const std::string& name : c.kept) EXPECT_EQ(folder.Read(name), kOld) << name;
    // The map and its table are never touched, and no working name is left behind after
    // a run that converted.
    EXPECT_EQ(folder.Read("town.mif"), kSample);
    EXPECT_EQ(folder.Read("town.mid"), kTable);
    if (c.status == 0) {
      for (const fs::path& place : {folder.path(), folder.path() / "sub"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(place)) {
          EXPECT_FALSE(entry.path().string().ends_with(".partial")) << entry.path();
        }
      }
    }
  }
}

// A link at the output's name is replaced as a name: the file it leads to, the map itself
// included, is left as it was.
TEST(OutputPaths, ForceReplacesALinkAndNeverFollowsIt) {
  for (const std::string target : {"victim.mif", "town.mif", "town.mid"}) {
    SCOPED_TRACE(target);
    MapFolder folder;
    folder.Write("town.mif", kSample);
    folder.Write("town.mid", kTable);
    folder.Write("victim.mif", kOld);
    fs::create_symlink(target, folder.path() / "out.mif");
    fs::create_symlink(target, folder.path() / "out.mid");
    const RunResult run = folder.RunCommandLine({kTo, "--force", "-o", "out.mif", "town"});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_FALSE(fs::is_symlink(folder.path() / "out.mif"));
    EXPECT_FALSE(fs::is_symlink(folder.path() / "out.mid"));
    EXPECT_TRUE(SameBytes(folder.Read("out.mif").value_or(""), kSampleConverted));
    EXPECT_EQ(folder.Read("out.mid"), kTable);
    EXPECT_EQ(folder.Read("victim.mif"), kOld);
    EXPECT_EQ(folder.Read("town.mif"), kSample);
    EXPECT_EQ(folder.Read("town.mid"), kTable);
  }
}

// Another name of the map's own file (a hard link), or of its table, is refused with --force
// before anything is begun: replacing it would replace the map.
TEST(OutputPaths, ForceRefusesTheMapAndItsTableUnderAnotherName) {
  struct LinkCase {
    std::string linked;  // town.mif or town.mid
    std::string name;    // the hard link's name, which -o out.mif reaches
  };
  for (const LinkCase& c : {LinkCase{"town.mif", "out.mif"}, LinkCase{"town.mid", "out.mid"}}) {
    SCOPED_TRACE(c.name);
    MapFolder folder;
    folder.Write("town.mif", kSample);
    folder.Write("town.mid", kTable);
    fs::create_hard_link(folder.path() / c.linked, folder.path() / c.name);
    const RunResult run = folder.RunCommandLine({kTo, "--force", "-o", "out.mif", "town"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(FirstLine(run.errors).substr(0, c.name.size() + 25),
              c.name + ": GEOSHIFT [58?]:???[64] ")
        << run.errors;
    EXPECT_EQ(folder.Read("town.mif"), kSample);
    EXPECT_EQ(folder.Read("town.mid"), kTable);
    EXPECT_FALSE(folder.Read("out.mif.partial").has_value());
  }
}

// The verbose line names the output as it was chosen.
TEST(OutputPaths, TheVerboseLineNamesTheChosenOutput) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  fs::create_directory(folder.path() / "sub");
  const RunResult run = folder.RunCommandLine({"-v", "-o", "sub", "town"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console,
            "town.mif -> sub/town.mif: Region 1, Pline 2, Line 1, Point 1, Arc 1, Ellipse 1, "
            "Text 1\n");
}

struct SharedOutputCase {
  std::vector<std::string> arguments;  // after --to and -o out
  int status;
  std::string errors;                     // all of standard error
  std::vector<std::string> written = {};  // the files out holds afterwards, by name
};

// Two maps whose new maps in the folder of -o would be the same file are refused before any
// map is converted, with or without --force: the later would replace the earlier's result,
// its table too when the maps' tables share a name. Maps whose names differ are converted.
TEST(OutputPaths, MapsThatWouldShareAnOutputAreRefusedBeforeAnyIsConverted) {
  const std::vector<SharedOutputCase> cases = {
      {{"a/TOWN.mif", "b/TOWN.mif"},
       64,
       "geoshift: option '-o': a/TOWN.mif and b/TOWN.mif would be written to the same files in "
       "out; convert them to separate folders (see geoshift --help)\n"},
      {{"--force", "a/TOWN", "b/TOWN"},
       64,
       "geoshift: option '-o': a/TOWN and b/TOWN would be written to the same files in out; "
       "convert them to separate folders (see geoshift --help)\n"},
      {{"--force", "c/TOWN.mif", "c/TOWN.MIF"},
       64,
       "geoshift: option '-o': c/TOWN.mif and c/TOWN.MIF would be written to the same files in "
       "out; convert them to separate folders (see geoshift --help)\n"},
      {{"-j1", "c/x", "a/TOWN", "c/TOWN.MIF", "c/x.mif"},
       64,
       "geoshift: option '-o': a/TOWN and c/TOWN.MIF would be written to the same files in out; "
       "convert them to separate folders (see geoshift --help)\n"},
      {{"-q", "a/TOWN", "c/town"}, 0, "", {"TOWN.MID", "TOWN.mif", "town.mif"}},
  };
  for (const SharedOutputCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    MapFolder folder;
    for (const std::string place : {"a", "b", "c", "out"})
      fs::create_directory(folder.path() / place);
    folder.Write("a/TOWN.mif", kSample);
    folder.Write("a/TOWN.MID", kTable);
    folder.Write("b/TOWN.mif", kSample);
    folder.Write("b/TOWN.MID", "\"b\"\r\n");
    folder.Write("c/TOWN.mif", kSample);
    folder.Write("c/TOWN.MIF", kSample);
    folder.Write("c/town.mif", kSample);
    folder.Write("c/x.mif", kSample);
    std::vector<std::string> arguments = {kTo, "-o", "out"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult run = folder.RunCommandLine(arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.errors, c.errors);
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path() / "out")) {
      written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
}  // namespace geoshift::testing
