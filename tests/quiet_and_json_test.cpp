// -q and --json as a script sees them: -q leaves standard error to the errors alone, and
// --json writes one JSON object per map that Python's json module reads, with the numbers
// the notes and --verbose give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

// A map with a point, a line and a polyline moved, a Rect copied unmoved, and Bounds that a
// shift by (1000, 2000) leaves the moved coordinates outside of.
const std::string kMap =
    CrLf({"Version 300", "Charset \"Neutral\"", "Delimiter \",\"",
          "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)", "Columns 1", "  ID Integer",
          "Data", "", "Point 10 20", "    Symbol (35,0,12)", "Rect 1 2 3 4", "Line 5 6 7 8",
          "Pline 2", "100 200", "900 950", "    Pen (1,2,0)"});
const std::string kTable = "1\r\n2\r\n3\r\n4\r\n";
const std::vector<std::string> kShift = {"--to=1000,2000"};

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// A folder with the map as town.mif (and its table) and a map that fails as bad.mif.
struct Delivery {
  MapFolder folder;
  Delivery() {
    folder.Write("town.mif", kMap);
    folder.Write("town.mid", kTable);
    folder.Write("bad.mif", "Version 300\r\n");
  }
  void ClearOutputs() const {
    for (const char* name : {"town_new.mif", "town_new.mid", "bad_new.mif.partial"})
      std::filesystem::remove(folder.path() / name);
  }
};

TEST(QuietRun, StandardErrorKeepsTheErrorsAndNothingElse) {
  const Delivery delivery;
  const RunResult loud = delivery.folder.RunCommandLine(With(kShift, {"-j1", "town", "bad"}));
  const std::string loudMap = delivery.folder.Read("town_new.mif").value_or("none");
  delivery.ClearOutputs();
  const RunResult quiet =
      delivery.folder.RunCommandLine(With(kShift, {"-q", "-j1", "town", "bad"}));
  EXPECT_EQ(quiet.exitStatus, kReported);
  EXPECT_EQ(loud.exitStatus, kReported);
  // The loud run notes the Rect and the Bounds of town.mif, and the error of bad.mif.
  ASSERT_NE(loud.errors.find("town.mif: "), std::string::npos) << loud.errors;
  const size_t errorAt = loud.errors.find("bad.mif:");
  ASSERT_NE(errorAt, std::string::npos) << loud.errors;
  const std::string errorLine =
      loud.errors.substr(errorAt, loud.errors.find('\n', errorAt) + 1 - errorAt);
  EXPECT_EQ(quiet.errors, errorLine);
  EXPECT_EQ(quiet.console, loud.console);
  EXPECT_EQ(delivery.folder.Read("town_new.mif").value_or("none"), loudMap);
}

TEST(QuietRun, UsageErrorsAndTheLongFormStay) {
  const Delivery delivery;
  const RunResult usage = delivery.folder.RunCommandLine({"-q", "--angle=x", "town"});
  EXPECT_EQ(usage.exitStatus, 64);
  EXPECT_EQ(usage.errors, "geoshift: option '--angle': not a number: 'x' (see geoshift --help)\n");
  const RunResult quiet = delivery.folder.RunCommandLine(With(kShift, {"--quiet", "town"}));
  EXPECT_EQ(quiet.exitStatus, kComplete);
  EXPECT_EQ(quiet.errors, "");
  EXPECT_EQ(delivery.folder.RunCommandLine({"-q=1", "town"}).exitStatus, 64);
}

// Every answer that the dialogue would take with a note (a number it reads a leading part
// of, a scale it would replace by 1) is refused on the command line before anything runs, so
// -q hides no answer that is used otherwise than given: the usage error stays, with exit
// status 64, and no map is written.
TEST(QuietRun, AnswersTheDialogueWouldNoteAreRefusedAsEver) {
  struct Refused {
    std::string option;
    std::string error;
  };
  const std::vector<Refused> cases = {
      {"--angle=12abc", "option '--angle': not a number: '12abc'"},
      {"--from=0..5,0", "option '--from': not a number: '0..5'"},
      {"--to=0x10,0", "option '--to': not a number: '0x10'"},
      {"--angle=-0.0O32", "option '--angle': not a number: '-0.0O32'"},
      {"--scale=0", "option '--scale' takes a scale above 0 (there is no mirror): '0'"},
      {"--scale=2,-1", "option '--scale' takes a scale above 0 (there is no mirror): '-1'"},
      {"--scale=0abc", "option '--scale': not a number: '0abc'"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.option);
    const Delivery delivery;
    const RunResult quiet = delivery.folder.RunCommandLine({"-q", "--json", c.option, "town"});
    EXPECT_EQ(quiet.exitStatus, 64);
    EXPECT_EQ(quiet.errors, "geoshift: " + c.error + " (see geoshift --help)\n");
    EXPECT_EQ(quiet.console, "");
    EXPECT_FALSE(delivery.folder.Read("town_new.mif").has_value());
  }
}

// Python's json module reads each line of the runs' standard output; the script prints,
// for each object in order, the fields given by the expressions, one line each.
std::string ReadByPython(const MapFolder& folder, const std::string& jsonLines,
                         const std::string& expressions) {
  folder.Write("lines.json", jsonLines);
  folder.Write("check.py",
               "import json, sys\n"
               "for text in open(sys.argv[1], encoding='utf-8', errors='surrogateescape'):\n"
               "    assert text.endswith('\\n')\n"
               "    o = json.loads(text)\n"
               "    assert sorted(o) == sorted(['map', 'output', 'status', 'objects', "
               "'unmoved', 'extent_before', 'extent_after', 'bounds', 'seconds']), o\n"
               "    print(" +
                   expressions + ")\n");
  const std::filesystem::path out = folder.path() / "python.out";
  const std::string command = "cd '" + folder.path().string() +
                              "' && /usr/bin/python3 check.py lines.json > python.out 2>&1";
  const int status = std::system(command.c_str());
  std::string result = folder.Read("python.out").value_or("");
  if (status != 0) return "python failed: " + result;
  return result;
}

TEST(JsonLines, EachMapIsOneObjectWithTheNumbersTheNotesAndVerboseGive) {
  const Delivery delivery;
  const RunResult verbose = delivery.folder.RunCommandLine(With(kShift, {"-v", "town"}));
  ASSERT_EQ(verbose.exitStatus, kComplete) << verbose.errors;
  EXPECT_EQ(verbose.console,
            "town.mif -> town_new.mif: Region 0, Pline 1, Line 1, Point 1, Arc 0, Ellipse 0, "
            "Text 0\n");
  const std::string verboseMap = delivery.folder.Read("town_new.mif").value_or("none");
  delivery.ClearOutputs();
  const RunResult json =
      delivery.folder.RunCommandLine(With(kShift, {"--json", "-j1", "town", "bad"}));
  EXPECT_EQ(json.exitStatus, kReported);
  // Standard error as without --json; the new map the same bytes.
  EXPECT_EQ(json.errors.substr(0, verbose.errors.size()), verbose.errors);
  EXPECT_EQ(delivery.folder.Read("town_new.mif").value_or("none"), verboseMap);
  EXPECT_EQ(ReadByPython(delivery.folder, json.console,
                         "o['map'], o['output'], o['status'], o['objects']['Pline'], "
                         "o['objects']['Line'], o['objects']['Point'], o['objects']['Rect'], "
                         "o['unmoved'], o['extent_before'], o['extent_after'], o['bounds'], "
                         "type(o['seconds']).__name__"),
            "town.mif town_new.mif 0 1 1 1 0 {'Rect': 1, 'Roundrect': 0, 'Multipoint': 0, "
            "'Collection': 0, 'Center': 0, 'Label': 0} [5, 6, 900, 950] [1005, 2006, 1900, "
            "2950] {'declared': [0, 0, 1000, 1000], 'text': 'Bounds (0, 0) (1000, 1000)', "
            "'outside': True, 'rewritten': False} float\n"
            "bad.mif bad_new.mif 1 0 0 0 0 {'Rect': 0, 'Roundrect': 0, 'Multipoint': 0, "
            "'Collection': 0, 'Center': 0, 'Label': 0} None None None float\n");
}

TEST(JsonLines, EveryKindMovedRewritesTheBoundsAndCountsTheRect) {
  const Delivery delivery;
  const RunResult json =
      delivery.folder.RunCommandLine(With(kShift, {"--json", "--all-objects", "town"}));
  ASSERT_EQ(json.exitStatus, kComplete) << json.errors;
  EXPECT_EQ(json.errors, "");
  EXPECT_EQ(ReadByPython(delivery.folder, json.console,
                         "o['objects']['Rect'], sum(o['unmoved'].values()), o['extent_before'], "
                         "o['extent_after'], o['bounds']['outside'], o['bounds']['rewritten']"),
            "1 0 [1, 2, 900, 950] [1001, 2002, 1900, 2950] False True\n");
}

// A map the file name question cannot take fails in a process that never converts: its
// object has its status and its name; bytes that are not UTF-8 come back through Python's
// surrogateescape.
TEST(JsonLines, AMapThatIsNeverRunHasItsObjectAndItsNameBytes) {
  const Delivery delivery;
  const RunResult json =
      delivery.folder.RunCommandLine({"--json", "-j1", "\xff\x01.mif", "town"}, "C.UTF-8");
  EXPECT_EQ(json.exitStatus, kReported);
  EXPECT_EQ(ReadByPython(delivery.folder, json.console,
                         "o['map'].encode('utf-8', 'surrogateescape'), o['status'], "
                         "o['output'], o['objects'] and o['objects']['Point'], "
                         "type(o['seconds']).__name__"),
            "b'\\xff\\x01.mif' 1 None None NoneType\n"
            "b'town.mif' 0 town_new.mif 1 float\n");
}

// The extents come from the chunks as they do from one process: each chunk's extents
// joined give the same boxes, to the last bit.
TEST(JsonLines, ChunkedRunsGiveTheExtentsOfOneProcess) {
  MapFolder folder;
  std::vector<std::string> lines = {
      "Version 300", "Delimiter \",\"", "Columns 1", "  ID Integer", "Data", ""};
  for (int i = 0; i < 300; ++i) {
    lines.push_back("Pline 2");
    lines.push_back(std::to_string((i * 7919) % 1000 - 500) + ".25 " +
                    std::to_string((i * 104729) % 3000) + ".5");
    lines.push_back(std::to_string(-i) + " " + std::to_string(i * 3));
  }
  folder.Write("map.mif", CrLf({lines.begin(), lines.end()}));
  const std::vector<std::string> arguments = {"--json", "--angle=33", "--scale=1.5,0.75", "map"};
  folder.Write("config/geoshift/settings", "ConversionJobs=1\n");
  const RunResult alone = folder.RunCommandLine(arguments);
  std::filesystem::remove(folder.path() / "map_new.mif");
  folder.Write("config/geoshift/settings",
               "ConversionJobs=4\nChunkBytes=200\nChunkedFromBytes=0\n");
  const RunResult chunked = folder.RunCommandLine(arguments);
  ASSERT_EQ(alone.exitStatus, kComplete) << alone.errors;
  ASSERT_EQ(chunked.exitStatus, kComplete) << chunked.errors;
  const std::string fields = "o['objects']['Pline'], o['extent_before'], o['extent_after']";
  const std::string fromOne = ReadByPython(folder, alone.console, fields);
  EXPECT_EQ(fromOne.substr(0, 4), "300 ");
  EXPECT_EQ(ReadByPython(folder, chunked.console, fields), fromOne);
}

}  // namespace
}  // namespace geoshift::testing
