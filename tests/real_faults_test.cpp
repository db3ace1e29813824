// Faults made for real around the real program: a full disk, an input that is a folder, and
// signals while a large map is converted. What the output holds afterwards is checked
// against the hand-checked converted sample, block by block.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "testing/temp_config_home.h"
#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

constexpr size_t kOutputBuffer = 64 * 1024;  // what the output channel gathers at most
constexpr size_t kReadWindow = 32 * 1024;    // what the input channel reads ahead at most
// A conversion this long (about 9 MB in, 11 MB out) is still far from its end when the
// signal comes: the tests wait only until the first nine read windows have been read.
// (Waiting for the output file to reach a size would stop the program just after one of
// its writes, with nothing gathered: the moment is taken from the input instead, where a
// good part of a buffer is gathered.)
constexpr int kLargeCopies = 10000;
// The longest line of the converted sample, which a stop may cut off.
constexpr size_t kMaxOutputLine = 100;
constexpr uint64_t kUnderWay = 9 * 32 * 1024;

// The record's values, as NAME=value lines.
std::string RecordValue(const std::string& record, const std::string& name) {
  const std::string key = name + "=";
  for (size_t start = 0; start < record.size();) {
    size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    if (record.compare(start, key.size(), key) == 0) {
      return record.substr(start + key.size(), end - start - key.size());
    }
    start = end + 1;
  }
  return "<none>";
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A report header with any statement, for the error given (code page 932).
std::regex ReportPattern(int error) {
  return std::regex("\r\nGEOSHIFT \\[([0-9]+)\x8ds\\]:\x83G\x83\x89\x81\\[\\[" +
                    std::to_string(error) + "\\]");
}

// What a stop leaves: whole converted lines, the last of them ended by CR LF, then 0x1A.
::testing::AssertionResult WholeLinesThenClosingByte(const RepeatedMap& map,
                                                     const std::string& output) {
  if (output.empty() || output.back() != '\x1a') {
    return ::testing::AssertionFailure() << "no closing byte after " << output.size() << " bytes";
  }
  const std::string kept = output.substr(0, output.size() - 1);
  if (!map.IsConvertedPrefix(kept)) {
    return ::testing::AssertionFailure() << kept.size() << " bytes are not the converted map's";
  }
  if (!kept.ends_with("\r\n")) {
    const size_t tail = kept.size() - std::min<size_t>(kept.size(), 30);
    return ::testing::AssertionFailure() << "a line begun before the stop is left: ..."
                                         << ::testing::PrintToString(kept.substr(tail));
  }
  return ::testing::AssertionSuccess();
}

// A large map in a folder of its own, converted in the background; the test stops the
// program once the conversion is under way, so what it then looks at stands still.
class SignalledConversion : public ::testing::Test {
 protected:
  static const RepeatedMap& LargeMap() {
    static const RepeatedMap map = RepeatedSampleMap(kLargeCopies);
    return map;
  }
  void SetUp() override {
    folder_.Write("town.mif", LargeMap().input);
    input_ = (folder_.path() / "town.mif").string();
    // Until the conversion is complete the new map is written under its working name.
    output_ = (folder_.path() / "town_new.mif.partial").string();
    // The faults these tests cause leave no core file behind.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    StartAndStop();
  }
  // The conversion again from the start, in the same folder, stopped as before.
  void StartOver() {
    program_.reset();
    std::filesystem::remove(output_);
    std::filesystem::remove_all(folder_.path() / "config");
    StartAndStop();
  }
  void StartAndStop() {
    // One process reading the map itself, whose file offsets show how far it has got: the
    // same map in chunks on several processors is stopped in parallel_conversion_test.
    folder_.Write("config/geoshift/settings", "ConversionJobs=1\n");
    std::filesystem::permissions(folder_.path() / "config/geoshift",
                                 std::filesystem::perms::owner_all);
    program_ = std::make_unique<ProgramProcess>(ProgramProcess::Options{
        folder_.path().string(), (folder_.path() / "config").string(), SampleAnswers("town")});
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(WaitUntil([this] { return program_->OffsetOf(input_).value_or(0) >= kUnderWay; }))
        << "the conversion did not get under way";
    program_->Signal(SIGSTOP);
    // Stopped: the offsets no longer move. The input is read a window ahead of the line
    // being converted.
    ASSERT_TRUE(WaitUntil([this] { return Stopped(); }));
    ASSERT_FALSE(program_->Ended()) << "the conversion ended before it could be signalled";
    const std::optional<uint64_t> read = program_->OffsetOf(input_);
    ASSERT_TRUE(read.has_value());
    inputRead_ = *read;
    written_ = program_->OffsetOf(output_).value_or(0);
    ASSERT_GE(inputRead_, kReadWindow);
  }
  // Sends the signal and lets the program go on, to handle it; its exit status.
  int SignalAndWait(int signal) {
    program_->Signal(signal);
    program_->Signal(SIGCONT);
    return program_->Wait();
  }
  bool Stopped() const {
    std::ifstream stat("/proc/" + std::to_string(Pid()) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return state == "T";
  }
  pid_t Pid() const { return program_->pid(); }
  // What a stopped run left: under the working name alone, never under the final one.
  std::string Output() const {
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "town_new.mif"));
    return folder_.Read("town_new.mif.partial").value_or("");
  }
  std::string Record() const {
    return ReadWholeFile((folder_.path() / "config/geoshift/error-record").string());
  }
  // The output that must be in the file: everything of the blocks the line being
  // converted had passed, which lies at least a read window before what was read.
  size_t LeastHandedOver() const { return LargeMap().LeastOutputBefore(inputRead_ - kReadWindow); }

  MapFolder folder_;
  std::string input_;
  std::string output_;
  std::unique_ptr<ProgramProcess> program_;
  uint64_t inputRead_ = 0;
  uint64_t written_ = 0;
};

TEST_F(SignalledConversion, SigtermClosesTheFilesWithTheirClosingByteAndEndsWith2) {
  EXPECT_EQ(SignalAndWait(SIGTERM), 2);
  const std::string output = Output();
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\x1a');
  const std::string kept = output.substr(0, output.size() - 1);
  EXPECT_TRUE(LargeMap().IsConvertedPrefix(kept)) << kept.size() << " bytes";
  EXPECT_TRUE(WholeLinesThenClosingByte(LargeMap(), output));
  EXPECT_GE(kept.size() + kMaxOutputLine, LeastHandedOver());
  // It stopped at the next servicing, not much after where it was stopped.
  EXPECT_LE(kept.size(), LargeMap().MostOutputBefore(inputRead_ + kReadWindow));
  EXPECT_EQ(program_->Console().find("\x83G\x83\x89\x81["), std::string::npos)
      << "a closed window is no error";
}

// Every other signal whose default would end the process, and that is no fault, is the
// window being closed as SIGTERM is; the break request (SIGINT) stops as well, its key wait
// ended by the input's end. Each run ends with status 2 and whole lines before the 0x1A,
// wherever in a line the signal came.
TEST_F(SignalledConversion, EveryDeadlySignalThatIsNoFaultEndsTheRunWithWholeLines) {
  const int signals[] = {SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                         SIGVTALRM, SIGPROF, SIGPWR,  SIGXCPU, SIGRTMIN};
  bool first = true;
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    if (!first) StartOver();
    first = false;
    if (HasFatalFailure()) return;
    EXPECT_EQ(SignalAndWait(signal), 2);
    const std::string output = Output();
    EXPECT_TRUE(WholeLinesThenClosingByte(LargeMap(), output));
    EXPECT_GE(output.size() + kMaxOutputLine, LeastHandedOver());
  }
}

// Another program cuts the new map short while it is written: the next write-out finds the
// file shorter than what was written to it and reports a write fault at the print, where it
// would have left a hole of NUL bytes and a run that ended as complete.
//
// The check is made before each write-out, so a cut that comes between the check and the
// write cannot be seen: a stop is delivered as a call into the system returns, and the
// check's is one of them, so a few stops in a hundred land there. Such a run, which ends
// as complete, is taken again; a check that never sees the cut fails every attempt.
TEST_F(SignalledConversion, AnOutputCutShortByAnotherProgramIsReportedAs67) {
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    if (HasFatalFailure()) return;
    ASSERT_EQ(truncate(output_.c_str(), 0), 0);
    const int status = SignalAndWait(SIGCONT);
    if (status != 0 || attempt == kAttempts) {
      EXPECT_EQ(status, 1);
      break;
    }
    StartOver();
  }
  std::smatch header;
  const std::string console = program_->Console();
  EXPECT_TRUE(std::regex_search(console, header, ReportPattern(67)));
  const std::string record = Record();
  EXPECT_EQ(RecordValue(record, "CODE"), "67");
  if (!header.empty()) {
    EXPECT_EQ(RecordValue(record, "LINE"), header[1].str());
  }
  const std::string output = Output();
  EXPECT_EQ(output.find('\0'), std::string::npos) << "a hole in the file";
  EXPECT_LT(output.size(), written_ + 2 * kOutputBuffer);
}

// SIGKILL cannot be handled: what was gathered and not yet written is lost, which is at
// most the output buffer (at this map's speed, some milliseconds of work).
TEST_F(SignalledConversion, SigkillLosesNoMoreThanTheOutputBuffer) {
  EXPECT_EQ(SignalAndWait(SIGKILL), 128 + SIGKILL);
  const std::string output = Output();
  EXPECT_EQ(output.size(), written_);
  EXPECT_TRUE(LargeMap().IsConvertedPrefix(output)) << output.size() << " bytes";
  // At most one buffer of what had been handed over is missing.
  EXPECT_GE(output.size() + kOutputBuffer, LeastHandedOver())
      << "written " << output.size() << " of at least " << LeastHandedOver() << " handed over";
}

TEST_F(SignalledConversion, FaultSignalIsReportedRecordedAndWritesOutWhatWasGathered) {
  // A stop that comes while the buffer is being written, or in the instant after, finds
  // nothing gathered, and then nothing shows whether the gathered bytes are written out.
  // At this map's speed that is a few stops in a hundred; such a run is taken again.
  constexpr int kAttempts = 4;
  std::string output;
  for (int attempt = 1;; ++attempt) {
    if (HasFatalFailure()) return;
    ASSERT_EQ(SignalAndWait(SIGSEGV), 128 + SIGSEGV);
    output = Output();
    if (output.size() != written_ || attempt == kAttempts) break;
    StartOver();
  }
  EXPECT_TRUE(LargeMap().IsConvertedPrefix(output)) << output.size() << " bytes";
  // The gathered bytes were written out.
  EXPECT_GT(output.size(), written_);
  EXPECT_LE(output.size(), LargeMap().MostOutputBefore(inputRead_));

  const std::string record = Record();
  const std::string statement = RecordValue(record, "XLINE");
  // 続行不可能なエラーが発生しました GEOSHIFT [n行], in the C locale a '?' for each
  // Japanese character.
  EXPECT_EQ(program_->Errors(), std::string(16, '?') + " GEOSHIFT [" + statement + "?]\r\n");
  EXPECT_GE(std::stoi(statement), 72) << "a statement of the data section";
  EXPECT_EQ(RecordValue(record, "XMODL"), "GEOSHIFT");
  EXPECT_EQ(RecordValue(record, "XCODE"), std::to_string(SIGSEGV));
  EXPECT_EQ(RecordValue(record, "XADDR"), "0");  // sent, not a fault of its own
  EXPECT_EQ(RecordValue(record, "XMODE"), "\xe7\x8b\xac\xe7\xab\x8b\xe5\x9e\x8b");  // 独立型
  EXPECT_EQ(RecordValue(record, "XRTL"), "GEOSHIFT RT 1.00");
  // The fault made the record's folder and file: private to the user.
  EXPECT_EQ(ModeOf((folder_.path() / "config/geoshift").string()), 0700u);
  EXPECT_EQ(ModeOf((folder_.path() / "config/geoshift/error-record").string()), 0600u);
}

// The console's reader has stopped reading (a pager left waiting): the program waits to
// write its console text. Closing the window must still end the run, with the files
// closed as always.
TEST(StalledConsole, SigtermEndsTheRunWhileNobodyReadsTheConsole) {
  MapFolder folder;
  const RepeatedMap map = RepeatedSampleMap(kLargeCopies);
  folder.Write("town.mif", map.input);
  ProgramProcess::Options options{folder.path().string(), (folder.path() / "config").string(),
                                  SampleAnswers("town")};
  options.unreadConsole = true;
  ProgramProcess program(options);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitUntil([&] { return program.WaitingToWriteConsole(); }))
      << "the program never waited for its console";
  ASSERT_FALSE(program.Ended());
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 2) << "still waiting for the console";
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
  const std::string output = folder.Read("town_new.mif.partial").value_or("");
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\x1a');
  const std::string kept = output.substr(0, output.size() - 1);
  EXPECT_TRUE(map.IsConvertedPrefix(kept)) << kept.size() << " bytes";
  EXPECT_TRUE(WholeLinesThenClosingByte(map, output));
  EXPECT_GE(kept.size() + kMaxOutputLine, kOutputBuffer);
}

// The folder of the maps on a small file system of its own, which the conversion fills.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    disk_ = folder_.path() / "disk";
    std::filesystem::create_directory(disk_);
    if (mount("geoshift-test", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                   << "); the full-disk test needs one";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }
  MapFolder folder_;
  std::filesystem::path disk_;
  bool mounted_ = false;
};

TEST_F(FullDisk, IsReportedAs67WithEverythingThatFitKept) {
  // About 500 KB in and 600 KB out on a disk of 1 MiB: the disk fills in the middle of
  // the conversion.
  const RepeatedMap map = RepeatedSampleMap(530);
  { std::ofstream(disk_ / "town.mif", std::ios::binary) << map.input; }
  ProgramProcess program({disk_.string(), (folder_.path() / "config").string(),
                          SampleAnswers("town") + "\n"});  // the last line: the report's key
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.Wait(), 1);
  std::smatch header;
  const std::string console = program.Console();
  EXPECT_TRUE(std::regex_search(console, header, ReportPattern(67))) << console;

  const std::string record =
      ReadWholeFile((folder_.path() / "config/geoshift/error-record").string());
  EXPECT_EQ(RecordValue(record, "CODE"), "67");
  EXPECT_EQ(RecordValue(record, "APIERR"), std::to_string(ENOSPC));
  if (!header.empty()) {
    EXPECT_EQ(RecordValue(record, "LINE"), header[1].str());
  }

  // Every byte that fitted is there, in order; the disk was really full; and the file
  // does not end as a complete one.
  EXPECT_FALSE(std::filesystem::exists(disk_ / "town_new.mif"));
  const std::string output = ReadWholeFile((disk_ / "town_new.mif.partial").string());
  EXPECT_GE(output.size(), kOutputBuffer);
  EXPECT_TRUE(map.IsConvertedPrefix(output)) << output.size() << " bytes";
  struct statvfs disk {};
  ASSERT_EQ(statvfs(disk_.c_str(), &disk), 0);
  EXPECT_EQ(disk.f_bavail, 0u) << "the file holds less than fitted";
  EXPECT_EQ(ReadWholeFile((disk_ / "town.mif").string()), map.input);
}

// A file-size limit (ulimit -f) is a disk that is full for this file: the write that passes
// it fails, error 67 is reported at the statement that printed, everything up to the limit
// stays, and no closing byte makes the file look complete.
TEST(RealFaults, FileSizeLimitIsReportedAs67AtThePrint) {
  MapFolder folder;
  const RepeatedMap map = RepeatedSampleMap(530);  // about 600 KB out
  folder.Write("town.mif", map.input);
  folder.Write("answers.txt", SampleAnswers("town") + "\n");
  constexpr int kLimitKiB = 256;  // bash counts ulimit -f in blocks of 1024 bytes
  folder.Write("run.sh", "ulimit -f " + std::to_string(kLimitKiB) +
                             "\nLC_ALL=C HOME=\"$PWD\" XDG_CONFIG_HOME=\"$PWD/config\" '" +
                             GEOSHIFT_BINARY +
                             "' <answers.txt >console.txt 2>errors.txt\necho $? >status.txt\n");
  const std::string command = "cd '" + folder.path().string() + "' && bash run.sh";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.Read("status.txt"), "1\n") << "ended by the signal, not by a report";
  const std::string console = folder.Read("console.txt").value_or("");
  std::smatch header;
  EXPECT_TRUE(std::regex_search(console, header, ReportPattern(67))) << console;
  const std::string record =
      ReadWholeFile((folder.path() / "config/geoshift/error-record").string());
  EXPECT_EQ(RecordValue(record, "CODE"), "67");
  EXPECT_EQ(RecordValue(record, "APIERR"), std::to_string(EFBIG));
  if (!header.empty()) {
    EXPECT_EQ(RecordValue(record, "LINE"), header[1].str());
    EXPECT_GE(std::stoi(header[1].str()), 72) << "a statement of the data section";
  }
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
  const std::string output = folder.Read("town_new.mif.partial").value_or("");
  EXPECT_EQ(output.size(), kLimitKiB * 1024u);
  EXPECT_TRUE(map.IsConvertedPrefix(output)) << output.size() << " bytes";
}

TEST(RealFaults, InputThatIsAFolderIsRefusedAt57AndNothingIsCreated) {
  MapFolder folder;
  std::filesystem::create_directory(folder.path() / "town.mif");
  const RunResult run = folder.Run(IdentityAnswers("town") + "\n");
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_NE(run.console.find(ReportHeader(57, 75)), std::string::npos) << run.console;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "town_new.mif"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "town_new.mif.partial"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "town.mif"));
}

}  // namespace
}  // namespace geoshift::testing
