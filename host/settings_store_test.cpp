#include "host/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
}  // namespace geoshift
