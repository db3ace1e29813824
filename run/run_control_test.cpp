#include "run/run_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/run_state.h"
#include "files/channels.h"
#include "host/charset.h"
#include "host/console_signals.h"
#include "host/fault_handler.h"
#include "testing/captured_standard_streams.h"
#include "testing/fake_error_texts.h"
#include "testing/in_locale.h"
#include "testing/memory_settings_store.h"
#include "testing/temp_config_home.h"
#include "testing/transcript_console.h"

namespace geoshift {
namespace {

// The texts as the operator sees them, byte for byte (code page 932).
const std::string kPrompt =
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83L\x81[\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2";  // 任意のキーを押してください
const std::string kHeader58Error64 = "\r\nGEOSHIFT [58\x8ds]:\x83G\x83\x89\x81[[64]";
const std::string kText64 =  // ファイルは既に存在します, as the catalogue gives it
    "\x83t\x83@\x83\x43\x83\x8b\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7";
// The space before the prompt belongs to the interruption text; the prompt begins with its own CR
// LF.
const std::string kInterruptedAt73 =
    "\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd GEOSHIFT[73\x8ds] " + kPrompt;

// What the tiny drivers below report back; drivers are plain functions.
uint16_t lastStatementRun = 0;
bool driverRan = false;

void StartModule() {
  driverRan = true;
  SetMainModule("GEOSHIFT");
  SetCurrentModule("GEOSHIFT");
}

// The number is noted only after Statement returns, so a run stopped at the start of statement 74
// leaves 73 here.
void RunStatements(uint16_t from, uint16_t to) {
  for (uint16_t n = from; n <= to; ++n) {
    Statement(n);
    lastStatementRun = n;
  }
}

class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lastStatementRun = 0;
    driverRan = false;
  }
  int Run(DriverFunction driver) {
    return RunProgram("/usr/local/bin/geoshift", driver, MakeTranscriptConsole(script));
  }
  MemorySettingsStore store;  // the report writes the error record
  FakeErrorTexts catalogue{{{kFileExists, kText64}}};
  CapturedStandardStreams streams;  // the report's line for standard error
  ConsoleScript script;
};

void EndsNormally() {
  StartModule();
  RunStatements(16, 30);
  EndStatement(0);
}

// A normal end leaves a single console call, the close: no text, no caret change and no key wait.
TEST_F(RunControlTest, EndStatementClosesTheWindowWithoutWaiting) {
  EXPECT_EQ(Run(EndsNormally), kExitComplete);
  EXPECT_EQ(script.calls, std::vector<std::string>{"close"});
  EXPECT_TRUE(script.destroyed);
  EXPECT_EQ(lastStatementRun, 30);
}

void FailsAt58With64() {
  StartModule();
  RunStatements(56, 58);
  RaiseError(kFileExists, MakeLocation(0x20, 8));
  lastStatementRun = 9999;  // never: a raised error does not come back
}

// Pins the whole order of a report. The first "empty" drops keys typed ahead, so that they cannot
// answer the prompt, and the window closes only after the wait is over.
TEST_F(RunControlTest, ReportShowsHeaderCatalogueTextPromptAndWaitsForAKey) {
  EXPECT_EQ(Run(FailsAt58With64), kExitErrorReport);
  EXPECT_EQ(lastStatementRun, 58);
  std::vector<std::string> expected = {
      "write:" + kHeader58Error64,
      "write:\r\n" + kText64,
      "write:" + kPrompt,
      "empty",
      "caret:1",
      "wait",
      "caret:0",  // the caret is put back as it was
      "empty",    // the key pressed is consumed
      "write:\r\n",
      "close",
  };
  EXPECT_EQ(script.calls, expected);
}

// A false result from the wait stands for a closed window. The written text then stops at the
// prompt, without the line end that follows a key, and the status is still that of an error
// report.
TEST_F(RunControlTest, WindowClosedDuringTheReportsKeyWaitEndsAtOnceAsAReport) {
  script.onWaitForKey = [] { return false; };
  EXPECT_EQ(Run(FailsAt58With64), kExitErrorReport);
  EXPECT_EQ(script.written, kHeader58Error64 + "\r\n" + kText64 + kPrompt);
  EXPECT_EQ(script.calls.back(), "close");
}

void RaisesTwoErrorsInARow() {
  StartModule();
  RunStatements(57, 57);
  // The second error is raised from inside the report's key wait (see the test).
  RaiseError(kFileNotFound, MakeLocation(0x20, 8));
}

// RaiseError normally does not come back, but during a report it returns to its caller. The first
// error, 63, stays the one shown, no [67] appears, and the run finishes its report as usual.
TEST_F(RunControlTest, AnErrorRaisedWhileReportingIsIgnoredAndTheReportGoesOn) {
  bool secondReturned = false;
  script.onWaitForKey = [&] {
    RaiseError(kDiskFull, MakeLocation(0x20, 8));
    secondReturned = true;
    return true;
  };
  EXPECT_EQ(Run(RaisesTwoErrorsInARow), kExitErrorReport);
  EXPECT_TRUE(secondReturned);
  EXPECT_EQ(script.written.find("[67]"), std::string::npos);
  EXPECT_EQ(script.written.rfind("\r\nGEOSHIFT [57\x8ds]:\x83G\x83\x89\x81[[63]", 0), 0u);
  EXPECT_EQ(script.calls.back(), "close");
}

// The console is serviced before 72 and would next be due eleven starts later, which this driver
// never reaches with its nine statements. The stop before 74 therefore shows that a break request
// does not wait for the regular servicing.
void BreaksAfter73() {
  StartModule();
  RunStatements(72, 73);
  RequestBreak();
  RunStatements(74, 80);
}

TEST_F(RunControlTest, BreakRequestIsHonouredAtTheNextStatementStartWithTheLastNumber) {
  EXPECT_EQ(Run(BreaksAfter73), kExitInterrupted);
  EXPECT_EQ(lastStatementRun, 73);
  EXPECT_EQ(script.written, kInterruptedAt73 + "\r\n");
  EXPECT_EQ(script.calls.back(), "close");
}

void RaisesInterruptionAt73() {
  StartModule();
  RunStatements(73, 73);
  RaiseError(kInterruption, 0);
}

// An interruption raised as an error skips the report header and the catalogue text, and ends with
// the interrupted status.
TEST_F(RunControlTest, Error98IsShownAsTheInterruption) {
  EXPECT_EQ(Run(RaisesInterruptionAt73), kExitInterrupted);
  EXPECT_EQ(script.written, kInterruptedAt73 + "\r\n");
}

// Here the closed window gives the interrupted status, where the same event during an error report
// gives the report's status. The final CR LF is missing because no key ended the wait.
TEST_F(RunControlTest, WindowClosedDuringTheInterruptionsKeyWaitEndsAsInterrupted) {
  script.onWaitForKey = [] { return false; };
  EXPECT_EQ(Run(BreaksAfter73), kExitInterrupted);
  EXPECT_EQ(script.written, kInterruptedAt73);
}

void RunsFortyStatements() {
  StartModule();
  RunStatements(1, 40);
  EndStatement(0);
}

// The countdown starts at 0, so the very first statement start services the console, and then
// every eleventh one does: starts 1, 12, 23 and 34. The next would be the 45th, beyond the 40
// statements of the driver.
TEST_F(RunControlTest, ConsoleIsServicedBeforeEveryEleventhStatement) {
  EXPECT_EQ(Run(RunsFortyStatements), kExitComplete);
  // Before the 1st, 12th, 23rd and 34th statement: the number is that of the one before.
  EXPECT_EQ(script.servicedAt, (std::vector<uint16_t>{0, 11, 22, 33}));
}

// The second servicing falls before statement 12. A break requested inside it takes effect at that
// same start, so 12 does not run and the text names 11.
TEST_F(RunControlTest, BreakTypedDuringServicingStopsBeforeTheNextStatement) {
  script.onService = [](int n) {
    if (n == 2) RequestBreak();  // the console saw Ctrl+C while serviced before the 12th
    return true;
  };
  EXPECT_EQ(Run(RunsFortyStatements), kExitInterrupted);
  EXPECT_EQ(lastStatementRun, 11);
  EXPECT_NE(script.written.find("GEOSHIFT[11\x8ds] "), std::string::npos);
}

// The third servicing, before statement 23, reports the window as closed. The run ends there with
// 22 as the last statement, and the only console call is the close, since nobody is left to read a
// text or press a key.
TEST_F(RunControlTest, WindowClosedDuringTheRunEndsAtTheServicingWithoutAReport) {
  script.onService = [](int n) { return n < 3; };
  EXPECT_EQ(Run(RunsFortyStatements), kExitInterrupted);
  EXPECT_EQ(lastStatementRun, 22);
  EXPECT_EQ(script.calls, std::vector<std::string>{"close"});
}

// Stands in for a question that finds its window closed: it asks for the ending directly, between
// servicings.
void ClosedDuringAQuestion() {
  StartModule();
  RunStatements(24, 24);
  EndRunWindowClosed();
}

TEST_F(RunControlTest, WindowClosedDuringAQuestionEndsAsInterrupted) {
  EXPECT_EQ(Run(ClosedDuringAQuestion), kExitInterrupted);
  EXPECT_EQ(script.calls, std::vector<std::string>{"close"});
}

// An error in a routine shows the routine's statement; right after it, the caller's.
uint16_t failInsideRoutine = 0;
// EnterRoutine keeps the caller's place and LeaveRoutine puts it back, so the same driver can fail
// at 255 inside the routine or at 75 after it. The error numbers differ as well, 5 inside and 6
// after, which tells the two reports apart.
void CallsTheCutterThenFails() {
  StartModule();
  RunStatements(75, 75);
  RoutineFrame frame = EnterRoutine();
  SetCurrentModule("GEOSHIFT");
  RunStatements(251, 255);
  if (failInsideRoutine) RaiseError(kInvalidArgument, MakeLocation(0x99, 1));
  LeaveRoutine(frame);
  RaiseError(kOverflow, MakeLocation(0xE0, 3));
}

TEST_F(RunControlTest, ReportShowsTheRoutinesStatementInsideAndTheCallersAfter) {
  struct Case {
    uint16_t failInside;
    std::string header;
  };
  const Case cases[] = {
      {1, "\r\nGEOSHIFT [255\x8ds]:\x83G\x83\x89\x81[[5]"},
      {0, "\r\nGEOSHIFT [75\x8ds]:\x83G\x83\x89\x81[[6]"},
  };
  for (const Case& c : cases) {
    // Each case gets a script of its own, since the fixture's would gather the text of both runs.
    ConsoleScript fresh;
    failInsideRoutine = c.failInside;
    RunProgram("geoshift", CallsTheCutterThenFails, MakeTranscriptConsole(fresh));
    // rfind with position 0 matches only at the very start, so this is a test for a prefix; the
    // catalogue text and prompt that follow are not compared.
    EXPECT_EQ(fresh.written.rfind(c.header, 0), 0u) << c.failInside;
  }
}

// A routine of another module shows its own module in a report made inside it, and the
// caller's once it has returned, whichever address the routine names its module by.
const char kSameTextElsewhere[] = "GEOSHIFT";
// Read by the driver below; set before each run, and what it views must last until that run is
// over.
std::string_view routineModule;
void CallsARoutineOfAModuleThenFails() {
  StartModule();
  RunStatements(75, 75);
  RoutineFrame frame = EnterRoutine();
  SetCurrentModule(routineModule);
  RunStatements(251, 255);
  if (failInsideRoutine) RaiseError(kInvalidArgument, MakeLocation(0x99, 1));
  LeaveRoutine(frame);
  RaiseError(kOverflow, MakeLocation(0xE0, 3));
}

TEST_F(RunControlTest, ReportShowsTheRoutinesModuleInsideAndTheCallersAfter) {
  struct Case {
    std::string_view module;
    uint16_t failInside;
    std::string header;
  };
  // SUBMOD shows that the module name is restored along with the statement number. The other two
  // rows name the caller's own module through a separate array, where the reports must not differ
  // from those of a shared name.
  const Case cases[] = {
      {"SUBMOD", 1, "\r\nSUBMOD [255\x8ds]:\x83G\x83\x89\x81[[5]"},
      {"SUBMOD", 0, "\r\nGEOSHIFT [75\x8ds]:\x83G\x83\x89\x81[[6]"},
      {kSameTextElsewhere, 1, "\r\nGEOSHIFT [255\x8ds]:\x83G\x83\x89\x81[[5]"},
      {kSameTextElsewhere, 0, "\r\nGEOSHIFT [75\x8ds]:\x83G\x83\x89\x81[[6]"},
  };
  for (const Case& c : cases) {
    ConsoleScript fresh;
    routineModule = c.module;
    failInsideRoutine = c.failInside;
    RunProgram("geoshift", CallsARoutineOfAModuleThenFails, MakeTranscriptConsole(fresh));
    EXPECT_EQ(fresh.written.rfind(c.header, 0), 0u) << c.module << " " << c.failInside;
  }
}

// The end of the run closes the channels the driver left open; a key wait finds what was
// printed already in the file.
std::string outputPath;
// Leaves channel 2 open and its text possibly still in the buffer, so the report has to bring it
// to the file.
void WritesThenFails() {
  StartModule();
  RunStatements(58, 58);
  OpenChannel(outputPath, ChannelMode::kOutput, 0, 2);
  RunStatements(62, 62);
  WriteToChannel(2, "Version 300\r\n", 0);
  RaiseError(kDiskFull, MakeLocation(0x20, 8));
}

TEST_F(RunControlTest, OutputIsInTheFileDuringTheKeyWaitAndClosedAtTheEnd) {
  TempConfigHome folder;  // a folder of the test's own for the new map
  outputPath = folder.root() + "/town_new.mif";
  // Stopped by the report, the new map keeps its working name.
  const std::string workingPath = outputPath + ".partial";
  std::string duringWait;
  script.onWaitForKey = [&] {
    duringWait = ReadWholeFile(workingPath);
    return true;
  };
  EXPECT_EQ(Run(WritesThenFails), kExitErrorReport);
  EXPECT_EQ(duringWait, "Version 300\r\n");
  EXPECT_EQ(ReadWholeFile(workingPath), "Version 300\r\n\x1a");
  EXPECT_FALSE(std::filesystem::exists(outputPath));
  EXPECT_FALSE(IsChannelOpen(2));
}

// Writes a line and part of the next, then runs until the console's second servicing says
// the window was closed (no signal did it).
void WritesAndIsClosedPartWay() {
  StartModule();
  RunStatements(58, 58);
  OpenChannel(outputPath, ChannelMode::kOutput, 0, 2);
  RunStatements(62, 62);
  WriteToChannel(2, "Version 300\r\nPoin", 0);
  RunStatements(63, 99);
}

struct EndingCase {
  std::string what;
  DriverFunction driver;
  int status;
};

// A stop signal that comes after the window has closed, where a host puts its signals'
// dispositions back, and before the files are settled (a second Ctrl+C, or the one a batch
// passes on after the terminal's own) is noted: the run still ends as it was ending, its
// output cut back to whole lines with the closing byte, and the process is then to end by
// that signal. Each case runs in a process of its own, which the signal's default action
// would end.
TEST_F(RunControlTest, AStopSignalAsTheWindowClosesWaitsForTheFilesToBeSettled) {
  script.onService = [](int n) { return n < 2; };
  const std::vector<EndingCase> cases = {
      {"a report", WritesThenFails, kExitErrorReport},
      {"a closed window", WritesAndIsClosedPartWay, kExitInterrupted},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempConfigHome folder;
    outputPath = folder.root() + "/town_new.mif";
    script.onClose = [] {
      RestoreConsoleSignals();  // as a host's Close does
      raise(SIGTERM);
    };
    const pid_t pid = fork();
    if (pid == 0) {
      InstallConsoleSignals();  // as a host does when the run's console is made
      const int status = Run(c.driver);
      _exit(status * 16 + (SignalThatStoppedTheRun() == SIGTERM ? 1 : 0));
    }
    int waitStatus = 0;
    ASSERT_EQ(waitpid(pid, &waitStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(waitStatus)) << "ended by signal " << WTERMSIG(waitStatus);
    EXPECT_EQ(WEXITSTATUS(waitStatus), c.status * 16 + 1);
    EXPECT_EQ(ReadWholeFile(outputPath + ".partial"), "Version 300\r\n\x1a");
  }
}

void ThrowsBadAlloc() {
  StartModule();
  RunStatements(40, 40);
  throw std::bad_alloc();
}

// The exception is caught around the driver and raised again as an ordinary error, so the report
// still names statement 40, the last one started.
TEST_F(RunControlTest, AllocationFailureEscapingTheDriverIsReportedAsError7) {
  EXPECT_EQ(Run(ThrowsBadAlloc), kExitErrorReport);
  EXPECT_EQ(script.written.rfind("\r\nGEOSHIFT [40\x8ds]:\x83G\x83\x89\x81[[7]", 0), 0u);
}

void ThrowsOtherLibraryFailure() {
  StartModule();
  RunStatements(40, 41);
  throw std::runtime_error("a library's own failure");
}

// Any other standard exception goes the same way but gets number 27; its own message is not part
// of the expected text.
TEST_F(RunControlTest, OtherLibraryFailureEscapingTheDriverIsReportedAsError27) {
  EXPECT_EQ(Run(ThrowsOtherLibraryFailure), kExitErrorReport);
  EXPECT_EQ(script.written.rfind("\r\nGEOSHIFT [41\x8ds]:\x83G\x83\x89\x81[[27]", 0), 0u);
}

// RunProgram takes its endings out again before it returns. With none installed, RaiseError has
// nothing to show a report with and throws to its caller instead.
TEST_F(RunControlTest, AfterARunRaisedErrorsReachTheCallerAgain) {
  Run(FailsAt58With64);
  EXPECT_FALSE(TheRunState().running);
  EXPECT_THROW(RaiseError(kFileExists, 0), UnhandledRunError);
}

// The start-up box goes to standard error when there is no console window at all.
// Its line leaves in the locale's character set: compared here in UTF-8, so that every
// character of it is checked.
class StartupBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(utf8_.available()); }
  std::string Captured() const { return streams_.error; }

 private:
  InLocale utf8_{"C.UTF-8"};
  CapturedStandardStreams streams_;
};

void MustNotRun() { driverRan = true; }

TEST_F(StartupBoxTest, NoConsoleShowsTheBoxEndsWithStatus1AndNeverRunsTheDriver) {
  struct Case {
    ConsoleFailure failure;
    std::string line;
  };
  const Case cases[] = {
      {ConsoleFailure::kCannotOpen,
       "geoshift.EXE: \x83\x45\x83\x42\x83\x93\x83h\x83\x45\x82\xf0\x83I\x81[\x83v\x83\x93\x82"
       "\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\n"},
      {ConsoleFailure::kNoMemory,
       "geoshift.EXE: \x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1\n"},
  };
  std::string all;
  for (const Case& c : cases) {
    driverRan = false;
    EXPECT_EQ(RunProgram("/opt/bin/geoshift.bin", MustNotRun, nullptr, c.failure),
              kExitErrorReport);
    EXPECT_FALSE(driverRan);
    all += c.line;
  }
  EXPECT_EQ(Captured(), Cp932ToUtf8(all));
}

// A fault report that notes what a run asks of it, and installs no signal handler.
class RecordingFaultReporter final : public FaultReporter {
 public:
  RecordingFaultReporter() : replaced_(ReplaceFaultReporter(this)) {}
  ~RecordingFaultReporter() override { ReplaceFaultReporter(replaced_); }
  RecordingFaultReporter(const RecordingFaultReporter&) = delete;
  RecordingFaultReporter& operator=(const RecordingFaultReporter&) = delete;

  void Install(const FaultReportSetup& given) override {
    calls.push_back("install");
    setup = given;
  }
  void Remove() override { calls.push_back("remove"); }
  void SetModule(std::string_view module) override {
    calls.push_back("module:" + std::string(module));
  }

  std::vector<std::string> calls;
  FaultReportSetup setup;

 private:
  FaultReporter* replaced_;
};

// The statement the fault report would read, seen from inside the run.
uint16_t statementSeenByTheReport = 0;
const FaultReportSetup* setupInUse = nullptr;
void EndsAt30SeenByTheReport() {
  StartModule();
  RunStatements(16, 30);
  statementSeenByTheReport = *setupInUse->statementNumber;
  EndStatement(0);
}

TEST(RunFaultReport, IsInstalledForTheRunWithTheRecordAndFollowsItsModule) {
  TempConfigHome home;  // the host's own store: the record has a path to write
  RecordingFaultReporter reporter;
  setupInUse = &reporter.setup;
  ConsoleScript script;
  EXPECT_EQ(RunProgram("geoshift", EndsAt30SeenByTheReport, MakeTranscriptConsole(script)),
            kExitComplete);
  EXPECT_EQ(reporter.calls, (std::vector<std::string>{"install", "module:", "module:GEOSHIFT",
                                                      "remove", "module:"}));
  EXPECT_EQ(reporter.setup.recordPath, home.store() + "/error-record");
  EXPECT_EQ(reporter.setup.modeText, "\xe7\x8b\xac\xe7\xab\x8b\xe5\x9e\x8b");  // 独立型
  EXPECT_EQ(reporter.setup.versionText, "GEOSHIFT RT 1.00");
  EXPECT_EQ(statementSeenByTheReport, 30);
}

TEST(RunFaultReport, RecordsNothingForAStoreWithoutFiles) {
  MemorySettingsStore store;
  RecordingFaultReporter reporter;
  setupInUse = &reporter.setup;
  ConsoleScript script;
  EXPECT_EQ(RunProgram("geoshift", EndsAt30SeenByTheReport, MakeTranscriptConsole(script)),
            kExitComplete);
  EXPECT_EQ(reporter.setup.recordPath, "");
}

// With no run under way there is nothing to unwind to, so each ending throws a type of its own
// that carries the error and statement number or the exit status. The run state is reset before
// and after, so that the number 73 set here does not reach other tests.
TEST(RunControlOutsideARun, EndingsReachTheCallerAsExceptions) {
  TheRunState() = RunState{};
  SetStatementNumber(73);
  try {
    PerformInterruption();
    FAIL() << "the interruption returned";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, kInterruption);
    EXPECT_EQ(e.statementNumber, 73);
  }
  try {
    EndStatement(0);
    FAIL() << "the end statement returned";
  } catch (const RunEndedOutsideRun& e) {
    EXPECT_EQ(e.exitStatus, kExitComplete);
  }
  EXPECT_THROW(EndRunWindowClosed(), RunEndedOutsideRun);
  TheRunState() = RunState{};
}

}  // namespace
}  // namespace geoshift
