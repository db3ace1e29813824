// geoshift started with arguments: the options and their errors, the same bytes as the
// dialogue given the same answers, batches of maps, and a batch stopped by a signal.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

constexpr int kUsage = 64;

const std::string kSample = ReadSourceFile("examples/town.mif");
const std::string kSampleConverted = ReadSourceFile("tests/fixtures/town_new.mif");
const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The note a complete conversion of the sample leaves on standard error (in the C locale's
// ASCII, a '?' for each Japanese character): the lines it copied without moving their
// coordinates.
const std::string kCopiedUnmoved = std::string(12, '?');  // 座標を変換せずに写した行
std::string SampleNote(const std::string& map, int copies = 1) {
  const std::string n = std::to_string(copies);
  return map + ": " + kCopiedUnmoved + " (lines copied without converting their coordinates)" +
         ": Rect " + n + ", Multipoint " + n + ", Center " + n +
         " (--all-objects / MoveAllObjects=1 ?\?\?)"  // で移動, in ASCII
         " (the option that moves them)\n";
}

struct OptionCase {
  std::vector<std::string> arguments;
  int status;
  std::string firstErrorLine;  // exact; empty: nothing on standard error
  std::string outputStart;     // what standard output begins with
  std::string convertedFile;   // a file the run must have written ("" for none)
  std::string convertedMap;    // the map it converted, which its note names
};

const std::string kSee = " (see geoshift --help)";
const std::string kNoMirror =
    "geoshift: option '--scale' takes a scale above 0 (there is no mirror): ";
const std::string kVerbose =
    "town.mif -> town_new.mif: Region 1, Pline 2, Line 1, Point 1, Arc 1, Ellipse 1, Text 1\n";

const std::string kVerboseUpperCase =
    "TOWN.MIF -> TOWN_new.MIF: Region 1, Pline 2, Line 1, Point 1, Arc 1, Ellipse 1, Text 1\n";

const std::vector<OptionCase> kOptionCases = {
    {{"--help"}, 0, "", "Usage: geoshift [OPTION]... MAP[.mif]...\n", "", ""},
    {{"-h"}, 0, "", "Usage: geoshift", "", ""},
    {{"town", "--help"}, 0, "", "Usage: geoshift", "", ""},
    {{"--version"},
     0,
     "",
     "geoshift " GEOSHIFT_VERSION "\nCopyright (C) 2027 the geoshift developers\n",
     "",
     ""},
    {{"town"}, 0, "", "", "town_new.mif", "town.mif"},
    {{"town.mif"}, 0, "", "", "town_new.mif", "town.mif"},
    {{"TOWN.MIF"}, 0, "", "", "TOWN_new.MIF", "TOWN.MIF"},
    // The extension is found in any letter case, and the new map keeps its spelling.
    {{"TOWN"}, 0, "", "", "TOWN_new.MIF", "TOWN.MIF"},
    {{"-v", "TOWN"}, 0, "", kVerboseUpperCase, "TOWN_new.MIF", "TOWN.MIF"},
    {{"-v", "town"}, 0, "", kVerbose, "town_new.mif", "town.mif"},
    {{"--verbose", "--jobs=2", "town"}, 0, "", kVerbose, "town_new.mif", "town.mif"},
    {{"-j", "1", "--scale=0.5", "--angle", " 12 ", "town"}, 0, "", "", "town_new.mif", "town.mif"},
    {{"--", "-odd"}, 0, "", "", "-odd_new.mif", "-odd.mif"},
    {{"--bogus", "town"}, kUsage, "geoshift: unknown option '--bogus'" + kSee, "", "", ""},
    {{"-x"}, kUsage, "geoshift: unknown option '-x'" + kSee, "", "", ""},
    {{"-v"}, kUsage, "geoshift: no map given" + kSee, "", "", ""},
    {{"--angle"}, kUsage, "geoshift: option '--angle' needs a value" + kSee, "", "", ""},
    {{"--angle", "abc", "town"},
     kUsage,
     "geoshift: option '--angle': not a number: 'abc'" + kSee,
     "",
     "",
     ""},
    {{"--angle=", "town"},
     kUsage,
     "geoshift: option '--angle': not a number: ''" + kSee,
     "",
     "",
     ""},
    {{"--from", "1", "town"},
     kUsage,
     "geoshift: option '--from' takes X,Y: '1'" + kSee,
     "",
     "",
     ""},
    {{"--to=1,2,3", "town"},
     kUsage,
     "geoshift: option '--to': not a number: '2,3'" + kSee,
     "",
     "",
     ""},
    {{"--scale", "1:2", "town"},
     kUsage,
     "geoshift: option '--scale': not a number: '1:2'" + kSee,
     "",
     "",
     ""},
    {{"--angle", "12abc", "town"},
     kUsage,
     "geoshift: option '--angle': not a number: '12abc'" + kSee,
     "",
     "",
     ""},
    {{"--from=0..5,0", "town"},
     kUsage,
     "geoshift: option '--from': not a number: '0..5'" + kSee,
     "",
     "",
     ""},
    {{"--scale=0", "town"}, kUsage, kNoMirror + "'0'" + kSee, "", "", ""},
    {{"--scale", "-1", "town"}, kUsage, kNoMirror + "'-1'" + kSee, "", "", ""},
    {{"--scale=2,0", "town"}, kUsage, kNoMirror + "'0'" + kSee, "", "", ""},
    {{"--scale", "\"1\"", "town"},
     kUsage,
     "geoshift: option '--scale': not a number: '\"1\"'" + kSee,
     "",
     "",
     ""},
    {{"--jobs", "0", "town"},
     kUsage,
     "geoshift: option '--jobs' takes a whole number from 1 to 1024: '0'" + kSee,
     "",
     "",
     ""},
    {{"-jx", "town"},
     kUsage,
     "geoshift: option '--jobs' takes a whole number from 1 to 1024: 'x'" + kSee,
     "",
     "",
     ""},
    {{"--help=yes"}, kUsage, "geoshift: option '--help' takes no value" + kSee, "", "", ""},
    // Short options grouped: flags together, the last one taking the rest as its value, or
    // the next argument.
    {{"-vj2", "town"}, 0, "", kVerbose, "town_new.mif", "town.mif"},
    {{"-vj", "2", "town"}, 0, "", kVerbose, "town_new.mif", "town.mif"},
    {{"-hv"}, 0, "", "Usage: geoshift", "", ""},
    {{"-vh"}, 0, "", "Usage: geoshift", "", ""},
    {{"-vx", "town"}, kUsage, "geoshift: unknown option '-x'" + kSee, "", "", ""},
    {{"-vj0", "town"},
     kUsage,
     "geoshift: option '--jobs' takes a whole number from 1 to 1024: '0'" + kSee,
     "",
     "",
     ""},
    {{"-vj"}, kUsage, "geoshift: option '-j' needs a value" + kSee, "", "", ""},
    {{"a\"b"}, 1, "a\"b.mif: GEOSHIFT [57?]:???[63]", "", "", ""},
    {{"nomap"}, 1, "nomap.mif: GEOSHIFT [57?]:???[63]", "", "", ""},
    {{"\"q"}, 1, "\"q: not converted: a name the file name question cannot take", "", "", ""},
};

TEST(CommandLine, OptionFormsAndTheirErrors) {
  for (const OptionCase& c : kOptionCases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    MapFolder folder;
    folder.Write("town.mif", kSample);
    folder.Write("TOWN.MIF", kSample);
    folder.Write("-odd.mif", kSample);
    RunResult run = folder.RunCommandLine(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    // The catalogue's text may follow the report's header.
    EXPECT_EQ(FirstLine(run.errors).substr(0, c.firstErrorLine.size()), c.firstErrorLine);
    if (c.firstErrorLine.empty()) {
      EXPECT_EQ(run.errors, c.convertedMap.empty() ? "" : SampleNote(c.convertedMap));
    } else {
      EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    }
    EXPECT_EQ(run.console.substr(0, c.outputStart.size()), c.outputStart);
    if (c.outputStart.empty()) {
      EXPECT_EQ(run.console, "");
    }
    if (!c.convertedFile.empty()) {
      const std::string converted = folder.Read(c.convertedFile).value_or("");
      EXPECT_TRUE(converted.ends_with("\x1a")) << c.convertedFile;
    }
    if (c.status == kUsage) {
      EXPECT_FALSE(folder.Read("town_new.mif").has_value()) << "nothing converted";
    }
  }
}

// The help names the options and the exit statuses, in the locale's character set.
TEST(CommandLine, HelpIsInTheLocalesCharacterSet) {
  MapFolder folder;
  RunResult utf8 = folder.RunCommandLine({"--help"}, "C.UTF-8");
  EXPECT_EQ(utf8.exitStatus, 0);
  for (const char* text : {"--from=X,Y", "--to=X,Y", "--angle=DEGREES", "--scale=SX,SY", "--jobs=N",
                           "--verbose", "--version", "Exit status", "64",
                           "GEOSHIFT [N\xe8\xa1\x8c]:\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc[E]"}) {
    EXPECT_NE(utf8.console.find(text), std::string::npos) << text;
  }
  RunResult cp932 = folder.RunCommandLine({"--help"}, "C");
  EXPECT_NE(cp932.console.find("GEOSHIFT [N\x8d\x73]"), std::string::npos);
  // Read on the 80-column console: no line wraps (the one line with Japanese in it is short
  // in every character set).
  std::istringstream lines(cp932.console);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// One transformation as the dialogue's answers and as options.
struct Transformation {
  std::string oldX, oldY, newX, newY, angle, scaleX, scaleY;
  // The values the dialogue's run uses, where some answers are not used as typed (a number
  // with text after it, a scale of 0 or below): the command line takes only those. Each such
  // answer leaves one note line on the dialogue's standard error.
  std::vector<std::string> used = {};
  size_t notes = 0;
  std::vector<std::string> Options() const {
    const std::vector<std::string> v =
        used.empty() ? std::vector<std::string>{oldX, oldY, newX, newY, angle, scaleX, scaleY}
                     : used;
    return {"--from=" + v[0] + "," + v[1], "--to=" + v[2] + "," + v[3], "--angle=" + v[4],
            "--scale=" + v[5] + "," + v[6]};
  }
  std::string Answers(std::string_view name) const {
    return testing::Answers(name, oldX, oldY, newX, newY, angle, scaleX, scaleY);
  }
};

const std::vector<Transformation> kTransformations = {
    {"0", "0", "0", "0", "0", "1", "1"},
    {"0", "0", "-0.0032", "0.0032", "0", "1", "1"},
    {"139.5", "35.5", "140.25", "36", "30", "0.5", "2"},
    {"139.7671234",
     "35.6895",
     "0",
     "0",
     "-123.456",
     "-2",
     "0",
     {"139.7671234", "35.6895", "0", "0", "-123.456", "1", "1"},
     2},
    {"12abc",
     ".5",
     "&H1F",
     "1D-3",
     "1e1",
     "3.25",
     "0.75",
     {"12", ".5", "&H1F", "1D-3", "1e1", "3.25", "0.75"},
     1},
    {"1E300", "1", "1E300", "0", "0", "1E10", "1"},  // overflows in the arithmetic: an error
};

// The standard error of a dialogue after its first lines (its answers' notes).
std::string AfterLines(const std::string& errors, size_t lines) {
  size_t at = 0;
  for (size_t i = 0; i < lines && at != std::string::npos; ++i) {
    at = errors.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "<too few lines>" : errors.substr(at);
}

// The maps the equivalence is shown on: the sample, a generated one of every object kind
// many times over, and ones that stop with an error.
std::vector<std::pair<std::string, std::string>> EquivalenceMaps() {
  return {{"sample", kSample},
          {"repeated", RepeatedSampleMap(40).input},
          {"bad number", kHeader + CrLf({"Point 1 1", "Region 1", "  2", "1 1", "1E999 2"})},
          {"no header end", CrLf({"Version 300", "Data", "Point 1 1"})}};
}

TEST(CommandLine, WritesTheSameBytesAsTheDialogue) {
  for (const auto& [what, map] : EquivalenceMaps()) {
    for (const Transformation& t : kTransformations) {
      SCOPED_TRACE(what + " " + t.Options()[0] + " " + t.Options()[1] + " " + t.Options()[2] + " " +
                   t.Options()[3]);
      MapFolder dialogue;
      MapFolder commandLine;
      for (const MapFolder* folder : {&dialogue, &commandLine}) {
        folder->Write("town.mif", map);
        folder->Write("town.mid", "\"a\"\r\n");
      }
      RunResult asked = dialogue.Run(t.Answers("town"));
      std::vector<std::string> arguments = t.Options();
      arguments.push_back("town");
      RunResult given = commandLine.RunCommandLine(arguments);
      EXPECT_EQ(given.exitStatus, asked.exitStatus);
      EXPECT_TRUE(SameBytes(commandLine.Read("town_new.mif").value_or("<none>"),
                            dialogue.Read("town_new.mif").value_or("<none>")));
      EXPECT_EQ(commandLine.Read("town_new.mid"), dialogue.Read("town_new.mid"));
      // The error's line, when there is one, after the dialogue's notes on its answers.
      EXPECT_EQ(given.errors, AfterLines(asked.errors, t.notes));
    }
  }
}

// The sample's hand-checked conversion, given as options.
TEST(CommandLine, ConvertsTheSampleToItsCheckedOutput) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  RunResult run = folder.RunCommandLine({"--to=-0.0032,0.0032", "town"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""), kSampleConverted));
}

// Maps a to e, c failing: the others converted, status 1, c's line alone on standard error,
// the verbose lines of the others in the order given.
TEST(CommandLine, ABatchGoesOnPastAFailingMap) {
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE("--jobs " + jobs);
    MapFolder folder;
    for (const char* name : {"a", "b", "d", "e"}) folder.Write(std::string(name) + ".mif", kSample);
    folder.Write("c.mif", kHeader + CrLf({"Point 1 1", "Point 1E600 1"}));
    RunResult run = folder.RunCommandLine(
        {"--jobs", jobs, "-v", "--to=-0.0032,0.0032", "a", "b", "c.mif", "d", "e"});
    EXPECT_EQ(run.exitStatus, 1);
    // In the order given: the others' notes of lines left unmoved, and c's error.
    const size_t cLine = SampleNote("a.mif").size() + SampleNote("b.mif").size();
    EXPECT_EQ(run.errors.substr(0, cLine), SampleNote("a.mif") + SampleNote("b.mif"));
    EXPECT_EQ(run.errors.substr(cLine, 10), "c.mif:7: G");
    const size_t afterC = run.errors.find('\n', cLine) + 1;
    EXPECT_EQ(run.errors.substr(afterC), SampleNote("d.mif") + SampleNote("e.mif"));
    for (const char* name : {"a", "b", "d", "e"}) {
      EXPECT_TRUE(
          SameBytes(folder.Read(std::string(name) + "_new.mif").value_or(""), kSampleConverted))
          << name;
    }
    std::string expected;
    for (const char* name : {"a", "b", "d", "e"}) {
      expected += std::string(name) + ".mif -> " + name +
                  "_new.mif: Region 1, Pline 2, Line 1, Point 1, Arc 1, Ellipse 1, Text 1\n";
    }
    EXPECT_EQ(run.console, expected);
  }
}

// Many maps at once give the files that one after another give.
TEST(CommandLine, ManyJobsGiveTheSameFilesAsOne) {
  const RepeatedMap map = RepeatedSampleMap(200);
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("m" + std::to_string(i));
  std::vector<std::string> outputs[2];
  std::string errors[2];
  const char* jobs[2] = {"1", "8"};
  for (int k = 0; k < 2; ++k) {
    MapFolder folder;
    for (const std::string& name : names) folder.Write(name + ".mif", map.input);
    folder.Write("m5.mif",
                 map.input.substr(0, map.header + 100 * map.inputBlock) + "Point 1E600 1\r\n");
    std::vector<std::string> arguments = {"--jobs", jobs[k], "--to=-0.0032,0.0032"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    RunResult run = folder.RunCommandLine(arguments);
    EXPECT_EQ(run.exitStatus, 1);
    errors[k] = run.errors;
    for (const std::string& name : names) {
      outputs[k].push_back(folder.Read(name + "_new.mif").value_or("<none>"));
    }
  }
  EXPECT_EQ(errors[0], errors[1]);
  std::string expected;
  for (const std::string& name : names) {
    if (name != "m5") expected += SampleNote(name + ".mif", 200);
  }
  // m5's error line stands in its place among the notes.
  const size_t m5 = errors[0].find("m5.mif:");
  ASSERT_NE(m5, std::string::npos) << errors[0];
  // The sample's header is 8 lines and each copy of its data section 46.
  const std::string where = "m5.mif:" + std::to_string(8 + 100 * 46 + 1) + ": GEOSHIFT [";
  EXPECT_EQ(errors[0].substr(m5, where.size()), where);
  const size_t afterM5 = errors[0].find('\n', m5) + 1;
  EXPECT_EQ(errors[0].substr(0, m5) + errors[0].substr(afterM5), expected);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(SameBytes(outputs[1][i], outputs[0][i])) << names[i];
    if (names[i] != "m5") {
      EXPECT_TRUE(SameBytes(outputs[0][i], map.converted)) << names[i];
    }
  }
}

// SIGTERM to a batch: each new map is complete, or holds what a stopped run leaves (whole
// converted lines and the closing byte), or was never begun; then the batch ends by SIGTERM.
TEST(CommandLine, SigtermStopsABatchAsItStopsADialogue) {
  const RepeatedMap map = RepeatedSampleMap(20000);
  MapFolder folder;
  std::vector<std::string> arguments = {"--jobs", "2", "--to=-0.0032,0.0032"};
  for (int i = 0; i < 6; ++i) {
    const std::string name = "m" + std::to_string(i);
    folder.Write(name + ".mif", map.input);
    arguments.push_back(name);
  }
  ProgramProcess::Options options;
  options.workingDirectory = folder.path().string();
  options.configHome = (folder.path() / "config").string();
  options.arguments = arguments;
  ProgramProcess process(options);
  ASSERT_TRUE(process.Started());
  ASSERT_TRUE(
      WaitUntil([&] { return FileSizeOf((folder.path() / "m0_new.mif.partial").string()) > 0; }));
  process.Signal(SIGTERM);
  EXPECT_EQ(process.Wait(), 128 + SIGTERM);
  EXPECT_EQ(process.EndingSignal(), SIGTERM);
  int stopped = 0;
  int complete = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "m" + std::to_string(i);
    // A complete map under its final name alone, a stopped one under its working name alone.
    const std::optional<std::string> finished = folder.Read(name + "_new.mif");
    const std::optional<std::string> output = folder.Read(name + "_new.mif.partial");
    if (finished) {
      EXPECT_TRUE(SameBytes(*finished, map.converted)) << name;
      EXPECT_FALSE(output.has_value()) << name;
      ++complete;
      continue;
    }
    if (!output) continue;
    ++stopped;
    ASSERT_FALSE(output->empty()) << name;
    EXPECT_EQ(output->back(), '\x1a') << name;
    EXPECT_TRUE(map.IsConvertedPrefix(output->substr(0, output->size() - 1))) << name;
  }
  EXPECT_GE(stopped, 1);
  EXPECT_LT(complete + stopped, 6) << "the batch went on after the signal";
  // Each stopped map says where it stopped; the maps never begun say so too.
  const std::string errors = process.Errors();
  EXPECT_NE(errors.find("m0.mif:"), std::string::npos) << errors;
  EXPECT_NE(errors.find("m5: not converted: interrupted"), std::string::npos) << errors;
}

// Maps m0 and m1 large, m2 and m3 the sample, two at a time (or m0 alone, the one map of a
// command line). Once the runs of the large maps have opened them, their processes are held
// (SIGSTOP) with most of each map unread, so that a batch stopped meanwhile has its large
// maps under way and the others never begun, however fast the machine; a signal sent to a
// held process waits until it is let go.
struct HeldBatch {
  static const RepeatedMap& Large() {
    static const RepeatedMap map = RepeatedSampleMap(6000);  // below the size cut in chunks
    return map;
  }
  MapFolder folder;
  std::unique_ptr<ProgramProcess> process;
  std::vector<pid_t> maps;  // the processes of m0 and m1
  std::vector<const char*> large = {"m0", "m1"};
  std::vector<const char*> small = {"m2", "m3"};

  explicit HeldBatch(bool oneMap = false, const std::vector<std::string>& more = {}) {
    if (oneMap) {
      large = {"m0"};
      small = {};
    }
    for (const char* name : large) folder.Write(std::string(name) + ".mif", Large().input);
    for (const char* name : small) folder.Write(std::string(name) + ".mif", kSample);
    // A core dump of a batch that a signal kills is no part of what is tested.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
    ProgramProcess::Options options;
    options.workingDirectory = folder.path().string();
    options.configHome = (folder.path() / "config").string();
    options.arguments = {"--to=-0.0032,0.0032"};
    if (!oneMap) options.arguments.insert(options.arguments.begin(), {"--jobs", "2"});
    options.arguments.insert(options.arguments.begin(), more.begin(), more.end());
    for (const auto* names : {&large, &small}) {
      options.arguments.insert(options.arguments.end(), names->begin(), names->end());
    }
    process = std::make_unique<ProgramProcess>(options);
  }
  void Each(int signal) const {
    for (pid_t pid : maps) kill(pid, signal);
  }
  bool UnderWay(const char* name) const {
    const std::string path = (folder.path() / (std::string(name) + ".mif")).string();
    for (pid_t pid : maps) {
      const std::optional<uint64_t> offset = OffsetInProcess(pid, path);
      // Read from, so that a line of it is the one a stop names, and not read to its end.
      if (offset && *offset > 0 && *offset < Large().input.size()) return true;
    }
    return false;
  }
  // Holds the large maps' processes where each has read part of its map and has unread
  // bytes left.
  ::testing::AssertionResult Hold() {
    if (!process->Started()) return ::testing::AssertionFailure() << "not started";
    const bool held = WaitUntil([&] {
      maps = ChildProcessesOf(process->pid());
      if (maps.size() != large.size()) return false;
      Each(SIGSTOP);
      if (!WaitUntil([&] {
            for (pid_t pid : maps) {
              if (ProcessStatField(pid, 0) != "T") return false;
            }
            return true;
          })) {
        return false;
      }
      bool underWay = true;
      for (const char* name : large) underWay = underWay && UnderWay(name);
      if (underWay) return true;
      Each(SIGCONT);
      return false;
    });
    if (!held)
      return ::testing::AssertionFailure() << "never held under way: " << process->Errors();
    return ::testing::AssertionSuccess();
  }
  // Every held process has the signal waiting for it.
  bool EachSent(int signal) const {
    for (pid_t pid : maps) {
      if (!ProcessSignalSetHas(pid, "ShdPnd", signal)) return false;
    }
    return true;
  }
  bool BothSentSigterm() const { return EachSent(SIGTERM); }
  bool AnyMapRuns() const {
    for (pid_t pid : maps) {
      if (ProcessRuns(pid)) return true;
    }
    return false;
  }
  // What a stopped run of m0 or m1 leaves: whole converted lines and the closing byte, under
  // the working name alone.
  ::testing::AssertionResult Stopped(const char* name) const {
    if (folder.Read(std::string(name) + "_new.mif")) {
      return ::testing::AssertionFailure() << "a stopped map got its final name";
    }
    const std::optional<std::string> output = folder.Read(std::string(name) + "_new.mif.partial");
    if (!output || output->empty() || output->back() != '\x1a') {
      return ::testing::AssertionFailure() << "no closing byte";
    }
    if (!Large().IsConvertedPrefix(output->substr(0, output->size() - 1))) {
      return ::testing::AssertionFailure() << "not a stopped conversion (" << output->size()
                                           << " bytes of " << Large().converted.size() << ")";
    }
    return ::testing::AssertionSuccess();
  }
};

// Each of the batch's two held maps said on standard error where it stopped, and stopped.
void ExpectBothMapsSayWhereTheyStopped(HeldBatch& batch, const std::string& errors) {
  for (const char* name : {"m0", "m1"}) {
    const size_t line = errors.find(std::string(name) + ".mif:");
    EXPECT_NE(line, std::string::npos) << name << errors;
    EXPECT_NE(errors.find(" GEOSHIFT [", line), std::string::npos) << errors;
    // And where its map is left: " (途中まで: m0_new.mif.partial) (the new map as far as it was
    // written)". 途中まで is ???? in the C locale's ASCII.
    const std::string leftIn = " (????: " + std::string(name) +
                               "_new.mif.partial) (the new map as far as it was written)\n";
    if (line != std::string::npos) {
      const size_t end = errors.find('\n', line);
      EXPECT_TRUE(
          errors.substr(line, end == std::string::npos ? end : end - line + 1).ends_with(leftIn))
          << errors;
    }
    EXPECT_TRUE(batch.Stopped(name)) << name;
  }
}

// Every deadly signal that is no fault stops a batch as SIGTERM does: its maps' processes
// are stopped before it ends, each running map says where it stopped and leaves whole
// lines with the closing byte, each map never begun says so, and the batch then ends by the
// signal that came.
TEST(CommandLine, EveryDeadlySignalStopsABatchAndItsMaps) {
  for (int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    HeldBatch batch;
    ASSERT_TRUE(batch.Hold());
    batch.process->Signal(signal);
    EXPECT_TRUE(WaitUntil([&] { return batch.BothSentSigterm() || batch.process->Ended(); }));
    EXPECT_TRUE(batch.BothSentSigterm()) << "the batch never stopped its maps";
    batch.Each(SIGCONT);
    EXPECT_EQ(batch.process->Wait(), 128 + signal);
    EXPECT_EQ(batch.process->EndingSignal(), signal);
    EXPECT_FALSE(batch.AnyMapRuns()) << "a map's process outlived its batch";
    const std::string errors = batch.process->Errors();
    ExpectBothMapsSayWhereTheyStopped(batch, errors);
    for (const char* name : {"m2", "m3"}) {
      EXPECT_NE(errors.find(std::string(name) + ": not converted: interrupted\n"),
                std::string::npos)
          << name << errors;
    }
  }
}

// A pattern of the line that a map stopped by its window closing or by an interruption leaves
// on standard error at any line of the map and statement, as the C locale shows it (each
// Japanese character a question mark):
// "m0.mif:1234: GEOSHIFT [93行] 中断しました (interrupted) (途中まで: m0_new.mif.partial) (the new
// map as far as it was written)".
std::string StoppedMapLine(const std::string& name) {
  return name +
         "\\.mif:[0-9]+: GEOSHIFT \\[[0-9]+\\?\\] \\?{6} \\(interrupted\\) \\(\\?{4}: " + name +
         "_new\\.mif\\.partial\\) \\(the new map as far as it was written\\)\n";
}

// SIGINT, SIGTERM and SIGHUP to one map's run and to a batch: each is passed on to the maps
// under way, which stop as today (whole lines and the closing byte, the line that says where)
// while each map never begun says so; then, with every map's end told, the command ends by
// the signal that came, so that a shell loop or make that runs it stops too.
TEST(CommandLine, AStopSignalEndsTheCommandByItselfOnceEveryMapHasSaidHowItEnded) {
  for (bool oneMap : {true, false}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(oneMap ? "one map, " : "a batch, ") + strsignal(signal));
      HeldBatch batch(oneMap);
      ASSERT_TRUE(batch.Hold());
      batch.process->Signal(signal);
      EXPECT_TRUE(WaitUntil([&] { return batch.EachSent(signal) || batch.process->Ended(); }));
      EXPECT_TRUE(batch.EachSent(signal)) << "the signal was not passed on as it came";
      batch.Each(SIGCONT);
      EXPECT_EQ(batch.process->Wait(), 128 + signal);
      EXPECT_EQ(batch.process->EndingSignal(), signal);
      EXPECT_FALSE(batch.AnyMapRuns()) << "a map's process outlived its batch";
      // The lines of today, in the maps' order, and nothing else.
      std::string pattern;
      for (const char* name : batch.large) {
        EXPECT_TRUE(batch.Stopped(name)) << name;
        pattern += StoppedMapLine(name);
      }
      for (const char* name : batch.small) {
        pattern += std::string(name) + ": not converted: interrupted\n";
        EXPECT_FALSE(batch.folder.Read(std::string(name) + "_new.mif").has_value()) << name;
      }
      const std::string errors = batch.process->Errors();
      EXPECT_TRUE(std::regex_match(errors, std::regex(pattern))) << errors;
    }
  }
}

// A batch killed outright (SIGKILL) cannot stop its maps; each stops itself, as when its
// window is closed, and says where it stopped on the batch's standard error.
TEST(CommandLine, AKilledBatchLeavesNoMapRunning) {
  HeldBatch batch;
  ASSERT_TRUE(batch.Hold());
  batch.process->Signal(SIGKILL);
  EXPECT_EQ(batch.process->Wait(), 128 + SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return batch.BothSentSigterm(); }))
      << "the maps' processes were not told that their batch is gone";
  batch.Each(SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return !batch.AnyMapRuns(); }));
  ExpectBothMapsSayWhereTheyStopped(batch, batch.process->Errors());
}

// With few descriptors (ulimit -n 64) and many jobs, the batch cannot hold a process for
// every job at once: a start that finds none to spare waits for a running map to end, and
// every map is converted.
TEST(CommandLine, ABatchShortOfDescriptorsWaitsAndConvertsEveryMap) {
  MapFolder folder;
  ProgramProcess::Options options;
  options.workingDirectory = folder.path().string();
  options.configHome = (folder.path() / "config").string();
  options.openFileLimit = 64;
  options.arguments = {"--jobs", "64", "--to=-0.0032,0.0032"};
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "m" + std::to_string(i);
    folder.Write(name + ".mif", kSample);
    options.arguments.push_back(name);
    expected += SampleNote(name + ".mif");
  }
  ProgramProcess process(options);
  ASSERT_TRUE(process.Started());
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_EQ(process.Errors(), expected);
  for (int i = 0; i < 100; ++i) {
    const std::string name = "m" + std::to_string(i) + "_new.mif";
    EXPECT_TRUE(SameBytes(folder.Read(name).value_or(""), kSampleConverted)) << name;
  }
}

// A map for which no process can be made, with none running to give one back, fails on
// its own, and its line names it.
TEST(CommandLine, AMapThatCannotStartIsNamed) {
  MapFolder folder;
  folder.Write("a.mif", kSample);
  folder.Write("b.mif", kSample);
  ProgramProcess::Options options;
  options.workingDirectory = folder.path().string();
  options.configHome = (folder.path() / "config").string();
  options.openFileLimit = 4;  // the program's own streams and one more, for loading it
  options.arguments = {"a", "b.mif"};
  ProgramProcess process(options);
  ASSERT_TRUE(process.Started());
  EXPECT_EQ(process.Wait(), 1);
  const std::string why =
      ": not converted: cannot start a process: " + std::string(std::strerror(EMFILE)) + "\n";
  EXPECT_EQ(process.Errors(), "a" + why + "b.mif" + why);
  EXPECT_FALSE(folder.Read("a_new.mif").has_value());
  EXPECT_FALSE(folder.Read("b_new.mif").has_value());
}

// How a map's --json line begins: a map its process reported on (its name as found, its
// output, its status and what it converted), or one never run or whose process could not
// say (its name as given and null for the rest).
std::string ReportedLineStart(const std::string& name, int status) {
  return "{\"map\":\"" + name + ".mif\",\"output\":\"" + name +
         "_new.mif\",\"status\":" + std::to_string(status) + ",\"objects\":{\"Region\":";
}
std::string UnreportedLine(const std::string& name, int status) {
  return "{\"map\":\"" + name + "\",\"output\":null,\"status\":" + std::to_string(status) +
         ",\"objects\":null,\"unmoved\":null,\"extent_before\":null,\"extent_after\":null,"
         "\"bounds\":null,\"seconds\":null}";
}

struct StoppedJsonCase {
  std::string what;
  bool toTheBatch;  // else to m0's process alone
  int signal;
  int status;                      // the command's
  std::vector<std::string> lines;  // each map's line, as it begins (or whole, when null)
  std::vector<bool> whole;         // whether that line is given whole
};

// --json on a batch stopped part way: a map stopped by the batch's signal or by one to its
// own process has its line from its own process, with its status and what it converted so
// far; a map killed outright, whose process says nothing, and the maps a stopped batch never
// began have theirs from the batch, their names as given and null for the rest. One line a
// map, in the maps' order, whatever stopped them.
TEST(CommandLine, JsonLinesSayHowEachMapOfAStoppedBatchEnded) {
  const std::vector<StoppedJsonCase> cases = {
      {"the batch stopped",
       true,
       SIGTERM,
       128 + SIGTERM,
       {ReportedLineStart("m0", 2), ReportedLineStart("m1", 2), UnreportedLine("m2", 2),
        UnreportedLine("m3", 2)},
       {false, false, true, true}},
      {"a map stopped alone",
       false,
       SIGTERM,
       2,
       {ReportedLineStart("m0", 2), ReportedLineStart("m1", 0), ReportedLineStart("m2", 0),
        ReportedLineStart("m3", 0)},
       {false, false, false, false}},
      {"a map killed",
       false,
       SIGKILL,
       1,
       {UnreportedLine("m0", 1), ReportedLineStart("m1", 0), ReportedLineStart("m2", 0),
        ReportedLineStart("m3", 0)},
       {true, false, false, false}},
  };
  for (const StoppedJsonCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeldBatch batch(false, {"--json"});
    ASSERT_TRUE(batch.Hold());
    if (c.toTheBatch) {
      batch.process->Signal(c.signal);
      EXPECT_TRUE(WaitUntil([&] { return batch.EachSent(c.signal) || batch.process->Ended(); }));
    } else {
      kill(batch.maps[0], c.signal);
    }
    batch.Each(SIGCONT);
    EXPECT_EQ(batch.process->Wait(), c.status) << batch.process->Errors();
    std::vector<std::string> lines;
    const std::string console = batch.process->Console();
    for (size_t at = 0; at < console.size();) {
      const size_t end = console.find('\n', at);
      lines.push_back(console.substr(at, end - at));
      at = end == std::string::npos ? console.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), c.lines.size()) << console;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (c.whole[i]) {
        EXPECT_EQ(lines[i], c.lines[i]);
      } else {
        EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]);
        EXPECT_TRUE(lines[i].ends_with("}")) << lines[i];
      }
    }
  }
}

}  // namespace
}  // namespace geoshift::testing
