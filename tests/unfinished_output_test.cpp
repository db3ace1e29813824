// The new map's names: written under <name>_new.mif.partial, named <name>_new.mif only once
// it is complete, so that nothing under the final name was ever cut short; what an earlier
// run left under the working name is replaced and never written through; and a second run
// of the same map at once is refused before it converts anything.
// See docs/behaviour.md, "The final name only for a finished map".
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

// Below the size a map is converted in chunks from, and with a console far longer than what
// the program can write ahead of its reader.
constexpr int kCopies = 6000;

const RepeatedMap& LargeMap() {
  static const RepeatedMap map = RepeatedSampleMap(kCopies);
  return map;
}

// A folder with the large map and settings that convert it in one process.
class LargeMapFolder {
 public:
  LargeMapFolder() {
    folder_.Write("town.mif", LargeMap().input);
    folder_.Write("config/geoshift/settings", "ConversionJobs=1\n");
    std::filesystem::permissions(folder_.path() / "config/geoshift",
                                 std::filesystem::perms::owner_all);
  }
  const MapFolder& folder() const { return folder_; }
  // A run in the background whose console nobody reads until the test does.
  ProgramProcess::Options Options() const {
    ProgramProcess::Options options{folder_.path().string(), (folder_.path() / "config").string(),
                                    SampleAnswers("town")};
    options.unreadConsole = true;
    return options;
  }

 private:
  MapFolder folder_;
};

// A run killed (SIGKILL) anywhere in its conversion never leaves a file under the final
// name: what it wrote stays under the working name, a beginning of the converted map. The
// point is chosen by how much of the console has been read: the program can be no further
// ahead of its reader than its console buffer and the pipe, so a kill while more than that
// is still to come always falls before the end, however fast the machine.
TEST(KilledConversion, ASigkillAnywhereLeavesNoFinishedMap) {
  constexpr size_t kProgramAhead = (64 + 4 + 8) * 1024;  // its buffer, the pipe, a margin
  constexpr int kTries = 100;
  const LargeMapFolder maps;
  const MapFolder& folder = maps.folder();
  size_t console = 0;
  {
    ProgramProcess complete(maps.Options());
    ASSERT_TRUE(complete.Started());
    console = complete.ReadConsole(SIZE_MAX);
    ASSERT_EQ(complete.Wait(), kComplete);
    ASSERT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""), LargeMap().converted));
    std::filesystem::remove(folder.path() / "town_new.mif");
  }
  ASSERT_GT(console, 3 * kProgramAhead) << "the console is too short to kill the run midway";
  std::mt19937_64 random(20270102);
  std::uniform_int_distribution<size_t> readBeforeKill(0, console - kProgramAhead);
  int leftUnfinished = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const size_t read = readBeforeKill(random);
    SCOPED_TRACE("killed after " + std::to_string(read) + " console bytes");
    ProgramProcess run(maps.Options());
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.ReadConsole(read), read);
    run.Signal(SIGKILL);
    ASSERT_EQ(run.Wait(), 128 + SIGKILL);
    ASSERT_FALSE(folder.Read("town_new.mif").has_value()) << "a killed run named its map";
    // Left for the next run to replace, as a user's next try would.
    if (const std::optional<std::string> unfinished = folder.Read("town_new.mif.partial")) {
      ++leftUnfinished;
      EXPECT_TRUE(LargeMap().IsConvertedPrefix(*unfinished)) << unfinished->size() << " bytes";
    }
  }
  EXPECT_GT(leftUnfinished, kTries / 2);
}

// While one run converts the map, a second run of it is refused at the new map's open
// (statement 58, error 75: the working file's lock is held) before it converts anything,
// and the first goes on to a complete map.
TEST(UnfinishedOutput, ASecondRunOfAMapBeingConvertedIsRefusedAtItsOpen) {
  const LargeMapFolder maps;
  const MapFolder& folder = maps.folder();
  ProgramProcess first(maps.Options());
  ASSERT_TRUE(first.Started());
  ASSERT_GT(first.ReadConsole(64 * 1024), 0u);
  ASSERT_TRUE(WaitUntil([&] { return first.WaitingToWriteConsole(); }));
  ASSERT_FALSE(first.Ended());
  EXPECT_FALSE(folder.Read("town_new.mif").has_value()) << "named before it was complete";
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "town_new.mif.partial"));

  const RunResult second = folder.Run(SampleAnswers("town"));
  EXPECT_EQ(second.exitStatus, kReported);
  EXPECT_NE(second.console.find(ReportHeader(58, 75)), std::string::npos) << second.console;
  EXPECT_TRUE(second.errors.starts_with("town_new.mif: GEOSHIFT [58")) << second.errors;
  EXPECT_EQ(second.errors.find(".partial"), std::string::npos) << "it left nothing to name";

  first.ReadConsole(SIZE_MAX);
  EXPECT_EQ(first.Wait(), kComplete);
  EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""), LargeMap().converted));
  EXPECT_FALSE(folder.Read("town_new.mif.partial").has_value());
}

// A link at the working name, to a file or to nowhere, is replaced, never written through:
// a run that stops leaves its lines in a file of its own there, a complete one leaves none.
TEST(UnfinishedOutput, ALinkAtTheWorkingNameIsNeverFollowed) {
  const std::string header = CrLf({"Version 300", "Data", ""});
  for (const bool stops : {true, false}) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(stops ? "a run that stops" : "a complete run") +
                   (dangling ? ", a link to nowhere" : ", a link to a file"));
      MapFolder folder;
      folder.Write("town.mif", header + CrLf({"Point 1 2", stops ? "Point 1E600 2" : "Point 3 4"}));
      if (!dangling) folder.Write("victim.txt", "not to be written");
      std::filesystem::create_symlink(folder.path() / "victim.txt",
                                      folder.path() / "town_new.mif.partial");
      const RunResult run = folder.Run(IdentityAnswers("town"));
      EXPECT_EQ(run.exitStatus, stops ? kReported : kComplete) << run.console;
      EXPECT_EQ(folder.Read("victim.txt"),
                dangling ? std::nullopt : std::optional<std::string>("not to be written"));
      const std::filesystem::path working = folder.path() / "town_new.mif.partial";
      if (stops) {
        EXPECT_FALSE(std::filesystem::is_symlink(working));
        EXPECT_EQ(folder.Read("town_new.mif.partial"),
                  header + CrLf({"Point    1.0000000   2.0000000"}) + "\x1a");
        EXPECT_FALSE(folder.Read("town_new.mif").has_value());
      } else {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(working)));
        EXPECT_EQ(folder.Read("town_new.mif"),
                  header +
                      CrLf({"Point    1.0000000   2.0000000", "Point    3.0000000   4.0000000"}) +
                      "\x1a");
      }
    }
  }
}

// The attribute table's copy, made after the map is complete, is named <name>_new.mid only
// once it is whole: a run killed while it copies leaves no <name>_new.mid (the complete map
// keeps its name). The run is held (SIGSTOP) once it has begun to read the table and killed
// only when it stands inside it; a copy that ended before it could be held is made again.
TEST(UnfinishedOutput, AKilledTableCopyLeavesNoNewTable) {
  constexpr size_t kTableBytes = size_t{32} << 20;
  constexpr int kAttempts = 20;
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  folder.Write("town.mid", std::string(kTableBytes, 't'));
  const std::string table = (folder.path() / "town.mid").string();
  bool killedInside = false;
  for (int attempt = 0; attempt < kAttempts && !killedInside; ++attempt) {
    std::filesystem::remove(folder.path() / "town_new.mif");
    std::filesystem::remove(folder.path() / "town_new.mid");
    ProgramProcess run(
        {folder.path().string(), (folder.path() / "config").string(), SampleAnswers("town")});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return run.OffsetOf(table).value_or(0) > 0 || run.Ended(); }));
    run.Signal(SIGSTOP);
    const std::optional<uint64_t> read = run.OffsetOf(table);
    if (run.Ended() || !read || *read >= kTableBytes) {
      run.Signal(SIGKILL);
      run.Wait();
      continue;
    }
    killedInside = true;
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "town_new.mid"))
        << "a table copy cut short after " << *read << " bytes stands as the table";
    EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or(""),
                          ReadSourceFile("tests/fixtures/town_new.mif")));
  }
  EXPECT_TRUE(killedInside) << "every copy ended before the run could be held inside it";
}

}  // namespace
}  // namespace geoshift::testing
