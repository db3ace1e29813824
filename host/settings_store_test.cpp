#include "host/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/temp_config_home.h"

namespace geoshift {
namespace {

TEST(SettingsStore, UpdateReplacesNamedValuesKeepsTheOthersInOrder) {
  TempConfigHome home;
  ASSERT_TRUE(UpdateSettingsFile("sample", {{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  ASSERT_TRUE(UpdateSettingsFile("sample", {{"B", "two"}, {"D", "4"}}));
  EXPECT_EQ(ReadWholeFile(home.store() + "/sample"), "A=1\nB=two\nC=3\nD=4\n");
}

TEST(SettingsStore, ValueStaysOnItsLineAndMayHoldEqualsSigns) {
  TempConfigHome home;
  ASSERT_TRUE(UpdateSettingsFile("sample", {{"A", "x=y\nB=injected\r"}}));
  EXPECT_EQ(ReadSetting("sample", "A"), "x=y B=injected ");
  EXPECT_FALSE(ReadSetting("sample", "B").has_value());
}

TEST(SettingsStore, FolderFollowsXdgConfigHomeElseHome) {
  TempConfigHome home;
  EXPECT_EQ(SettingsFolder(), home.root() + "/geoshift");
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsFolder(), "/home/someone/.config/geoshift");
  unsetenv("HOME");
  EXPECT_EQ(SettingsFolder(), "");
  EXPECT_FALSE(UpdateSettingsFile("sample", {{"A", "1"}}));
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(SettingsStore, MissingFileReadsAsNoValues) {
  TempConfigHome home;
  EXPECT_TRUE(ReadSettingsFile("nothing-here").empty());
  EXPECT_FALSE(ReadSetting("nothing-here", "A").has_value());
}

// Only a regular file is read, its link at its own name not followed, and only its first
// 64 KiB: a file that is a link to /dev/zero, a pipe nobody writes, or a file of hundreds of
// megabytes in one line would otherwise be read whole (or forever) at every report.
TEST(SettingsStore, OnlyTheFirst64KiBOfARegularFileAreRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::vector<std::string> names;  // the values read, by name
  };
  const std::string kLong(100000, 'x');
  const Case cases[] = {
      {"a small file", [](const std::string& p) { std::ofstream(p) << "A=1\nB=2"; }, {"A", "B"}},
      {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, {}},
      {"a link to a good file",
       [](const std::string& p) {
         std::ofstream(p + ".real") << "A=1\n";
         fs::create_symlink(p + ".real", p);
       },
       {}},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, {}},
      {"a named pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, {}},
      {"a line cut by the limit, and what follows",
       [&](const std::string& p) { std::ofstream(p) << "A=1\nB=" << kLong << "\nC=3\n"; },
       {"A"}},
      {"300 MB after the first lines",
       [](const std::string& p) {
         std::ofstream(p) << "A=1\nB=2\n";
         fs::resize_file(p, 300u << 20);  // the rest NUL bytes, sparse on disk
       },
       {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempConfigHome home;
    fs::create_directories(home.store());
    c.make(home.store() + "/sample");
    std::vector<std::string> names;
    for (const SettingValue& v : ReadSettingsFile("sample")) names.push_back(v.name);
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace geoshift
