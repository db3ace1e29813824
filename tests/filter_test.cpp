// The map "-": read from standard input, converted to standard output, with the very bytes
// the file form writes (the sample, seeded maps, a map that fails part way), and nothing left
// beside it: no .mid, no working file, no private folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/map_run.h"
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

}  // namespace
}  // namespace geoshift::testing
