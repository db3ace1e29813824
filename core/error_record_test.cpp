#include "core/error_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "host/settings_store.h"
#include "run/run_control.h"
#include "testing/memory_settings_store.h"
#include "testing/temp_config_home.h"
#include "testing/transcript_console.h"

namespace geoshift {
namespace {

void OpenFailsAt58() {
  SetMainModule("GEOSHIFT");
  SetCurrentModule("GEOSHIFT");
  Statement(58);
  // Has to precede RaiseError, which does not return during a run.
  RecordHostError(80);  // the host's own value, as the file channels record it
  // The location packs to 0x2008, which the record splits again into FUNC 32 and INFO 8.
  RaiseError(kFileExists, MakeLocation(0x20, 8));
}

int RunOnce(DriverFunction driver) {
  ConsoleScript script;
  return RunProgram("geoshift", driver, MakeTranscriptConsole(script));
}

// The mask drops the file type bits and keeps the permissions. If stat fails, the zeroed struct
// yields mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The record as a list of NAME=value lines.
std::string Lines(const SettingValues& values) {
  std::string lines;
  for (const SettingValue& v : values) lines += v.name + "=" + v.value + "\n";
  return lines;
}

TEST(ErrorRecord, HoldsTheReportsValuesAndTheHostError) {
  MemorySettingsStore store;
  ASSERT_EQ(RunOnce(OpenFailsAt58), kExitErrorReport);
  const std::string record = Lines(ReadSettingsFile(kErrorRecordFile));
  // Local time of the report; the exact second is not known to the test.
  std::regex expected(
      "APIERR=80\n"
      "MODL=GEOSHIFT\n"
      "LINE=58\n"
      "CODE=64\n"
      "FUNC=32\n"
      "INFO=8\n"
      "TIME=20[0-9][0-9]/[01][0-9]/[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\n"
      "MODE=\xe7\x8b\xac\xe7\xab\x8b\xe5\x9e\x8b\n"  // 独立型 in UTF-8
      "RTL=GEOSHIFT RT 1\\.00\n");
  EXPECT_TRUE(std::regex_match(record, expected)) << record;
}

// The same record in the host's own store: its file, as ordinary tools read it.
TEST(ErrorRecord, IsATextFileOfTheseLinesInTheHostsStore) {
  TempConfigHome home;
  ASSERT_EQ(RunOnce(OpenFailsAt58), kExitErrorReport);
  const std::string record = ReadWholeFile(home.store() + "/error-record");
  EXPECT_EQ(record, Lines(ReadSettingsFile(kErrorRecordFile)));
  EXPECT_EQ(record.rfind("APIERR=80\nMODL=GEOSHIFT\nLINE=58\n", 0), 0u) << record;
}

TEST(ErrorRecord, IsPrivateToTheUser) {
  TempConfigHome home;
  RunOnce(OpenFailsAt58);
  EXPECT_EQ(ModeOf(home.store()), 0700u);
  EXPECT_EQ(ModeOf(home.store() + "/error-record"), 0600u);
}

TEST(ErrorRecord, KeepsOtherValuesAndOnlyTheLatestError) {
  MemorySettingsStore store;
  ASSERT_TRUE(UpdateSettingsFile(kErrorRecordFile, {{"XLINE", "12"}, {"LINE", "1"}}));
  RunOnce(OpenFailsAt58);
  EXPECT_EQ(ReadSetting(kErrorRecordFile, "XLINE"), "12");
  EXPECT_EQ(ReadSetting(kErrorRecordFile, "LINE"), "58");
}

TEST(ErrorRecord, ThatCannotBeWrittenLeavesTheReportGoingOn) {
  TempConfigHome home;
  // The store's folder is taken by a plain file: nothing can be recorded.
  std::ofstream(home.store()) << "not a folder";
  ConsoleScript script;
  EXPECT_EQ(RunProgram("geoshift", OpenFailsAt58, MakeTranscriptConsole(script)), kExitErrorReport);
  // Searching backwards from position 0 makes this a prefix test.
  EXPECT_EQ(script.written.rfind("\r\nGEOSHIFT [58", 0), 0u);
  EXPECT_EQ(ReadWholeFile(home.store()), "not a folder");
}

TEST(ErrorRecord, HostErrorOutsideARunIsKeptButNotWritten) {
  MemorySettingsStore store;
  TheRunState() = RunState{};
  RecordHostError(2);
  EXPECT_EQ(LastHostError(), 2);
  EXPECT_FALSE(ReadSetting(kErrorRecordFile, "APIERR").has_value());
}

TEST(ErrorRecord, TimeIsFormattedWithZeroPaddedFields) {
  EXPECT_EQ(FormatRecordTime(2024, 3, 5, 7, 8, 9), "2024/03/05 07:08:09");
  EXPECT_EQ(FormatRecordTime(1999, 12, 31, 23, 59, 59), "1999/12/31 23:59:59");
}

}  // namespace
}  // namespace geoshift
