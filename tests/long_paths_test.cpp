// A map whose path is longer than the dialogue's file name question takes is converted from
// the command line: its own process enters the map's folder and types the rest of the name
// there, so that the new map and its table land beside it and every line names the whole
// path. The question's limit stays the dialogue's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

const std::string kSample = ReadSourceFile("examples/town.mif");
const std::string kConverted = ReadSourceFile("tests/fixtures/town_new.mif");
const std::string kTable = "1,\"a\"\r\n2,\"b\"\r\n";

// Nested folders whose path, with "town.mif", is about 600 bytes: more than twice what the
// question takes.
std::string LongFolder() {
  std::string folder;
  for (int i = 0; i < 22; ++i)
    folder += "a_folder_with_a_long_name_" + std::to_string(10 + i) + "/";
  return folder;
}

TEST(LongPaths, AMapOfAbout600BytesConvertsWithItsTableBesideIt) {
  for (const std::string locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    MapFolder folder;
    const std::string dir = LongFolder();
    folder.Write(dir + "town.mif", kSample);
    folder.Write(dir + "town.mid", kTable);
    const std::string map = dir + "town.mif";
    ASSERT_GT(map.size(), 600u);
    const RunResult run = folder.RunCommandLine({"--to=-0.0032,0.0032", map}, locale);
    EXPECT_EQ(run.exitStatus, kComplete) << run.errors;
    EXPECT_EQ(folder.Read(dir + "town_new.mif"), kConverted);
    EXPECT_EQ(folder.Read(dir + "town_new.mid"), kTable);
    EXPECT_FALSE(folder.Read("town_new.mif").has_value());
    // The note names the map by the whole path it was given.
    EXPECT_TRUE(run.errors.starts_with(map + ": ")) << run.errors;
  }
}

// A failure names the whole path too, and an existing new map is still never replaced.
TEST(LongPaths, AnErrorLineNamesTheWholePath) {
  MapFolder folder;
  const std::string dir = LongFolder();
  folder.Write(dir + "town.mif", kSample);
  folder.Write(dir + "town_new.mif", "kept");
  const RunResult run = folder.RunCommandLine({dir + "town.mif"});
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_TRUE(run.errors.starts_with(dir + "town_new.mif: GEOSHIFT [58?]:???[64] ")) << run.errors;
  EXPECT_EQ(folder.Read(dir + "town_new.mif"), "kept");
}

// Its process works inside the map's folder, so -o is taken only from the root: a relative
// one would name another place than the one typed, and that map fails alone saying so.
TEST(LongPaths, OutputNamedFromTheRootOnlyForALongPath) {
  MapFolder folder;
  const std::string dir = LongFolder();
  folder.Write(dir + "town.mif", kSample);
  folder.Write("out/.keep", "");
  const RunResult relative = folder.RunCommandLine({"-o", "out", dir + "town.mif"});
  EXPECT_EQ(relative.exitStatus, kReported);
  EXPECT_NE(relative.errors.find(": not converted: a path this long takes -o only from the root"),
            std::string::npos)
      << relative.errors;
  EXPECT_FALSE(folder.Read("out/town.mif").has_value());
  const std::string out = (folder.path() / "out").string();
  const RunResult absolute =
      folder.RunCommandLine({"--to=-0.0032,0.0032", "-o", out, dir + "town.mif"});
  EXPECT_EQ(absolute.exitStatus, kComplete) << absolute.errors;
  EXPECT_EQ(folder.Read("out/town.mif"), kConverted);
}

// A folder that is not there fails that map alone, saying so; the batch's others convert.
TEST(LongPaths, AFolderThatIsNotThereFailsThatMapAlone) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  const std::string missing = LongFolder() + "town.mif";
  const RunResult run = folder.RunCommandLine({"--to=-0.0032,0.0032", missing, "town"});
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_TRUE(run.errors.starts_with(missing + ": not converted: its folder cannot be entered\n"))
      << run.errors;
  EXPECT_EQ(folder.Read("town_new.mif"), kConverted);
}

// A name whose last part alone is too long for the question is refused as before.
TEST(LongPaths, ALastPartTooLongForTheQuestionIsRefusedAsBefore) {
  MapFolder folder;
  const std::string map = "sub/" + std::string(300, 'n') + ".mif";
  const RunResult run = folder.RunCommandLine({map});
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_EQ(run.errors, map + ": not converted: a name the file name question cannot take\n");
}

}  // namespace
}  // namespace geoshift::testing
