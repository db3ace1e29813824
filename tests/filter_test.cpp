// The map "-": read from standard input, converted to standard output, with the very bytes
// the file form writes (the sample, seeded maps, a map that fails part way), and nothing left
// beside it: no .mid, no working file, no private folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSample = ReadSourceFile("examples/town.mif");
const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});
const std::vector<std::string> kMoves = {"--from=1,2", "--to=-0.0032,0.0032", "--angle=30",
                                         "--scale=2,3"};

RunOptions WithArguments(const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  return options;
}

// The files a folder holds, but for the ones a test put there.
std::vector<std::string> OtherFiles(const MapFolder& folder,
                                    const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

// Converts map both ways, with the options given: "geoshift OPTIONS map.mif" and
// "geoshift OPTIONS - < map.mif", and checks that the two give the same bytes, the same exit
// status and the same lines on standard error but for the map's name.
void ExpectTheFileFormsBytes(const std::string& map, const std::vector<std::string>& options,
                             int status) {
  MapFolder folder;
  folder.Write("map.mif", map);
  folder.Write("map.mid", "\"a\"\r\n");
  std::vector<std::string> fileForm = options;
  fileForm.push_back("map");
  const RunResult file = folder.RunCommandLine(fileForm);
  std::string written = folder.Read("map_new.mif").value_or("");
  if (written.empty()) written = folder.Read("map_new.mif.partial").value_or("");
  EXPECT_TRUE(written.ends_with("\x1a")) << "the file form wrote its map";

  MapFolder filterFolder;
  RunOptions filterOptions;
  filterOptions.arguments = options;
  filterOptions.arguments.push_back("-");
  const RunResult filter = filterFolder.Run(map, filterOptions);
  EXPECT_EQ(file.exitStatus, status) << file.errors;
  EXPECT_EQ(filter.exitStatus, status) << filter.errors;
  EXPECT_TRUE(SameBytes(filter.console, written));
  std::string errors = file.errors;
  for (size_t at = errors.find("map.mif"); at != std::string::npos;
       at = errors.find("map.mif", at)) {
    errors.replace(at, 3, "-");
  }
  // A stop's line names no working file the user never sees, nor says what that file is.
  if (const size_t named = errors.find(".partial)"); status != 0 && named != std::string::npos) {
    const size_t from = errors.rfind(" (", named);
    size_t to = named + std::string_view(".partial)").size();
    constexpr std::string_view kWhatItIs = " (the new map as far as it was written)";
    if (errors.compare(to, kWhatItIs.size(), kWhatItIs) == 0) to += kWhatItIs.size();
    errors.erase(from, to - from);
  }
  EXPECT_EQ(filter.errors, errors);
  // Standard input was kept as answers.txt by the test's run; nothing else is left.
  EXPECT_EQ(OtherFiles(filterFolder, {"answers.txt", "config"}), std::vector<std::string>{});
}

TEST(Filter, TheSampleGivesTheFileFormsBytes) {
  ExpectTheFileFormsBytes(kSample, kMoves, 0);
  ExpectTheFileFormsBytes(kSample, {"--all-objects"}, 0);
  ExpectTheFileFormsBytes(kSample, {"--jobs=2"}, 0);
}

// A map that stops part way: the whole lines before the stop and the 0x1A, as the file form
// leaves them under the working name, and exit status 1.
TEST(Filter, AFailingMapGivesTheFileFormsWholeLines) {
  ExpectTheFileFormsBytes(kHeader + CrLf({"Point 1 1", "Point 1E600 1", "Point 2 2"}), kMoves, 1);
  ExpectTheFileFormsBytes(kHeader + CrLf({"Pline 3", "1 1", "2 2", "x y"}), kMoves, 1);
}

// A map the benchmark's generator writes: that kind, seed and number of points.
std::string GeneratedMap(const MapFolder& maps, const std::string& kind, const std::string& seed,
                         const std::string& points) {
  const std::string name = kind + seed + ".mif";
  const std::string command = "python3 '" + std::string(GEOSHIFT_SOURCE_DIR) +
                              "/bench/make_map.py' --points " + points +
                              " --per-region 50 --kind " + kind + " --seed " + seed + " '" +
                              (maps.path() / name).string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return maps.Read(name).value_or("");
}

// Maps of every form the benchmark's generator writes, each for a few seeds.
TEST(Filter, SeededMapsGiveTheFileFormsBytes) {
  MapFolder maps;
  for (const std::string kind : {"points", "styles", "long"}) {
    for (const std::string seed : {"1", "2", "3"}) {
      SCOPED_TRACE(kind + " seed " + seed);
      ExpectTheFileFormsBytes(GeneratedMap(maps, kind, seed, "3000"), kMoves, 0);
    }
  }
}

// A map large enough to be converted in chunks, which read the kept file by offsets.
TEST(FilterInChunks, ALargeMapGivesTheFileFormsBytes) {
  MapFolder maps;
  const std::string map = GeneratedMap(maps, "points", "4", "300000");
  ASSERT_GT(map.size(), 8u << 20);
  std::vector<std::string> options = kMoves;
  options.push_back("--jobs=2");
  ExpectTheFileFormsBytes(map, options, 0);
}

// With the new map on standard output, --verbose's line goes to standard error.
TEST(Filter, TheVerboseLineGoesToStandardError) {
  MapFolder folder;
  const RunResult run = folder.Run(kSample, WithArguments({"-v", "-"}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.console.ends_with("\x1a"));
  EXPECT_NE(run.errors.find("- -> -: Region 1, Pline 2"), std::string::npos) << run.errors;
}

TEST(Filter, IsGivenAloneWithoutAnOutput) {
  const std::string refused =
      "geoshift: '-' (the map on standard input) is given alone, without -o (see geoshift "
      "--help)\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-", "town"}, {"town", "-"}, {"-", "-"}, {"-o", "x.mif", "-"}}) {
    MapFolder folder;
    folder.Write("town.mif", kSample);
    const RunResult run = folder.Run(kSample, WithArguments(arguments));
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.errors, refused);
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(folder.Read("town_new.mif").has_value());
  }
}

// The phases of a filter's run that a stop signal can fall in, each reached for certain
// however loaded the machine is, with no sleep: standard input still being kept (the test
// holds its pipe open with part of the map written), the map being converted (the map's
// process held with SIGSTOP while it has read part of the kept copy), and the new map going
// out (standard output a pipe the test has not read yet, the program waiting to write it).
enum class StopPhase { kKeepingInput, kConverting, kWritingOut };

struct StoppedFilter {
  StopPhase phase;
  int signal;
  bool json = false;  // with --json, whose line for the map on standard input is on standard error
};

// The large map a stopped run is caught part way through: below the size converted in
// chunks, so that one process reads the kept copy from its start.
const RepeatedMap& StoppedFilterMap() {
  static const RepeatedMap map = RepeatedSampleMap(6000);
  return map;
}

// The copy of standard input kept under the temporary folder, or an empty path.
fs::path KeptCopy(const fs::path& temporary) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(temporary, error)) {
    if (entry.path().filename().string().starts_with("geoshift-")) return entry.path() / "-.mif";
  }
  return {};
}

// Everything the temporary folder holds, by name, folders' contents included.
std::vector<std::string> LeftIn(const fs::path& temporary) {
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temporary)) {
    left.push_back(fs::relative(entry.path(), temporary).string());
  }
  return left;
}

// Runs "geoshift -q --to=... -" with TMPDIR in a folder of its own, stops it by the signal in
// the phase given and checks what a stop must leave: no copy of standard input anywhere,
// the whole lines converted before the stop (with the closing 0x1A) or the whole new map
// on standard output, and the command ended by the signal once it was settled.
void ExpectAStopLeavesNothingBehind(const StoppedFilter& c) {
  const RepeatedMap& map = StoppedFilterMap();
  MapFolder folder;
  const fs::path temporary = folder.path() / "tmp";
  fs::create_directory(temporary);
  ProgramProcess::Options options;
  options.workingDirectory = folder.path().string();
  options.configHome = (folder.path() / "config").string();
  options.temporaryFolder = temporary.string();
  options.arguments = {"-q", "--to=-0.0032,0.0032", "-"};
  if (c.json) options.arguments.insert(options.arguments.begin(), "--json");
  options.heldInput = c.phase != StopPhase::kWritingOut;
  options.unreadConsole = c.phase == StopPhase::kWritingOut;
  if (c.phase == StopPhase::kWritingOut) options.answers = map.input;
  ProgramProcess process(options);
  ASSERT_TRUE(process.Started());
  pid_t held = -1;  // the map's process, held by SIGSTOP while it converts
  if (c.phase == StopPhase::kKeepingInput) {
    // The header and the first blocks, then nothing more for as long as the test likes.
    const std::string part = map.input.substr(0, map.header + 3 * map.inputBlock);
    ASSERT_TRUE(process.WriteInput(part));
    ASSERT_TRUE(WaitUntil([&] {
      const fs::path kept = KeptCopy(temporary);
      return !kept.empty() && FileSizeOf(kept.string()) == part.size();
    }));
  } else if (c.phase == StopPhase::kConverting) {
    ASSERT_TRUE(process.WriteInput(map.input));
    process.CloseInput();
    // Once the copy is whole, a descriptor part way into it is the conversion's.
    const bool underWay = WaitUntil([&] {
      const fs::path kept = KeptCopy(temporary);
      held = ChildProcessOf(process.pid());
      if (kept.empty() || held < 0 || FileSizeOf(kept.string()) != map.input.size()) return false;
      kill(held, SIGSTOP);
      if (!WaitUntil([&] { return ProcessStatField(held, 0) == "T" || !ProcessRuns(held); }))
        return false;
      const std::optional<uint64_t> offset = OffsetInProcess(held, kept.string());
      if (offset && *offset > 0 && *offset < map.input.size()) return true;
      kill(held, SIGCONT);
      return false;
    });
    ASSERT_TRUE(underWay) << process.Errors();
  } else {
    ASSERT_TRUE(WaitUntil([&] { return process.WaitingToWriteConsole() || process.Ended(); }));
    ASSERT_TRUE(process.WaitingToWriteConsole()) << process.Errors();
  }
  process.Signal(c.signal);
  std::string console;
  if (held > 0) {
    // The signal is passed on to the held map, as it came, before it is let go.
    EXPECT_TRUE(WaitUntil([&] { return ProcessSignalSetHas(held, "ShdPnd", c.signal); }));
    kill(held, SIGCONT);
  }
  if (c.phase == StopPhase::kWritingOut) console = process.TakeConsole();
  EXPECT_EQ(process.Wait(), 128 + c.signal) << process.Errors();
  EXPECT_EQ(process.EndingSignal(), c.signal);
  if (c.phase != StopPhase::kWritingOut) console = process.Console();
  EXPECT_EQ(LeftIn(temporary), std::vector<std::string>{});
  EXPECT_EQ(OtherFiles(folder, {"config", "tmp"}), std::vector<std::string>{});
  std::string errors = process.Errors();
  if (c.json) {
    // The last line of standard error: the map never run, or the run's with what it did.
    const size_t last = errors.rfind('\n', errors.size() - 2) + 1;
    const std::string line = errors.substr(last);
    errors.resize(last);
    const std::string status = c.phase == StopPhase::kWritingOut ? "0" : "2";
    if (c.phase == StopPhase::kKeepingInput) {
      EXPECT_EQ(line,
                "{\"map\":\"-\",\"output\":null,\"status\":2,\"objects\":null,\"unmoved\":null,"
                "\"extent_before\":null,\"extent_after\":null,\"bounds\":null,\"seconds\":null}\n");
    } else {
      EXPECT_TRUE(line.starts_with("{\"map\":\"-.mif\",\"output\":\"-\",\"status\":" + status +
                                   ",\"objects\":{\"Region\":"))
          << line;
    }
  }
  switch (c.phase) {
    case StopPhase::kKeepingInput:
      EXPECT_EQ(console, "");
      EXPECT_EQ(errors, "-: not converted: interrupted\n");
      break;
    case StopPhase::kConverting:
      ASSERT_FALSE(console.empty());
      EXPECT_EQ(console.back(), '\x1a');
      EXPECT_LT(console.size(), map.converted.size());
      EXPECT_TRUE(map.IsConvertedPrefix(console.substr(0, console.size() - 1)));
      EXPECT_TRUE(std::regex_match(
          errors,
          std::regex("-\\.mif:[0-9]+: GEOSHIFT \\[[0-9]+\\?\\] \\?{6} \\(interrupted\\)\n")))
          << errors;
      break;
    case StopPhase::kWritingOut:
      EXPECT_TRUE(SameBytes(console, map.converted));
      EXPECT_EQ(errors, "");
      break;
  }
}

TEST(FilterStopped, LeavesNothingBehindAndItsWholeLinesOnStandardOutput) {
  for (const StopPhase phase :
       {StopPhase::kKeepingInput, StopPhase::kConverting, StopPhase::kWritingOut}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE("phase " + std::to_string(static_cast<int>(phase)) + ", " + strsignal(signal));
      ExpectAStopLeavesNothingBehind({phase, signal});
    }
    SCOPED_TRACE("phase " + std::to_string(static_cast<int>(phase)) + ", --json");
    ExpectAStopLeavesNothingBehind({phase, SIGTERM, true});
  }
}

}  // namespace
}  // namespace geoshift::testing
