// The README's delivery across machines, in its GNU parallel form: each map one task of
// `parallel --sshlogin :` (the local machine, as a login of its own), each task's --json
// line collected in one file, which holds the same objects as the maps converted here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

bool ParallelAvailable() { return std::system("parallel --version >/dev/null 2>&1") == 0; }

// Quoted for the shell in single quotes (the paths are the test's own).
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

const std::string kMap =
    CrLf({"Version 300", "Delimiter \",\"", "Columns 1", "  ID Integer", "Data", "", "Point 10 20",
          "Pline 2", "100 200", "900 950", "Rect 1 2 3 4"});

// The command the README gives, with this folder's maps and the build's program: parallel's
// exit status is the number of tasks that failed.
std::string DeliveryCommand(const MapFolder& folder) {
  const std::string home = folder.path().string();
  return "cd " + Quoted(home) + " && ls delivery/*.mif | HOME=" + Quoted(home) +
         " XDG_CONFIG_HOME=" + Quoted(home + "/config") +
         " LC_ALL=C parallel --will-cite --sshlogin : --wd . " + Quoted(GEOSHIFT_BINARY) +
         " -q --json --to=1000,2000 {} > results.jsonl 2> errors.txt";
}

TEST(DistributedRun, EachTasksJsonLineIsCollectedAsTheMapsOwn) {
  if (!ParallelAvailable()) {
    GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps installs it)";
  }
  MapFolder folder;
  std::filesystem::create_directory(folder.path() / "delivery");
  for (const char* name : {"a", "b", "c", "d"}) {
    folder.Write(std::string("delivery/") + name + ".mif", kMap);
  }
  folder.Write("delivery/broken.mif", "Version 300\r\n");
  const int status = std::system(DeliveryCommand(folder).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << folder.Read("errors.txt").value_or("");
  // Only the broken map's error line on standard error, as -q leaves it.
  const std::string errors = folder.Read("errors.txt").value_or("");
  EXPECT_EQ(errors.rfind("delivery/broken.mif:1: GEOSHIFT", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  // The same maps converted here, into a second folder, give the same objects but their
  // times; the collected file has one whole line per map.
  MapFolder here;
  std::filesystem::create_directory(here.path() / "delivery");
  for (const char* name : {"a", "b", "c", "d", "broken"}) {
    const std::string map = std::string("delivery/") + name + ".mif";
    here.Write(map, folder.Read(map).value_or(""));
  }
  const RunResult direct =
      here.RunCommandLine({"-q", "--json", "--to=1000,2000", "delivery/a", "delivery/b",
                           "delivery/c", "delivery/d", "delivery/broken"});
  EXPECT_EQ(direct.exitStatus, kReported);
  folder.Write("direct.jsonl", direct.console);
  folder.Write("compare.py",
               "import json, sys\n"
               "def objects(path):\n"
               "    found = [json.loads(line) for line in open(path)]\n"
               "    for o in found: del o['seconds']\n"
               "    return sorted(found, key=lambda o: o['map'])\n"
               "collected, direct = objects('results.jsonl'), objects('direct.jsonl')\n"
               "assert collected == direct, (collected, direct)\n"
               "print(len(collected), [o['status'] for o in collected],\n"
               "      [o['objects']['Point'] for o in collected])\n");
  const std::string compare =
      "cd " + Quoted(folder.path().string()) + " && /usr/bin/python3 compare.py > compare.out 2>&1";
  EXPECT_EQ(std::system(compare.c_str()), 0) << folder.Read("compare.out").value_or("");
  // In the order of the maps' names: a, b, broken, c, d.
  EXPECT_EQ(folder.Read("compare.out").value_or(""), "5 [0, 0, 1, 0, 0] [1, 1, 0, 1, 1]\n");
  // Every new map is there, beside its map, as a single run leaves it.
  for (const char* name : {"a", "b", "c", "d"}) {
    EXPECT_EQ(folder.Read(std::string("delivery/") + name + "_new.mif"),
              here.Read(std::string("delivery/") + name + "_new.mif"))
        << name;
  }
}

}  // namespace
}  // namespace geoshift::testing
