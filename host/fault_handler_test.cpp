#include "host/fault_handler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/subprocess.h"
#include "testing/temp_config_home.h"

namespace geoshift {
namespace {

// Each case runs in a child process that really faults; the parent reads what the report
// left behind: standard error, the error record, and how the child ended.

enum class Fault { kBadAddress, kStackOverflow, kSentSignal };

// One way to die and the traces it must leave; the locale decides the bytes of text.
struct Case {
  const char* name;
  Fault fault;
  const char* module;  // code page 932; empty: no module registered
  const char* locale;
  int signal;
  std::string text;  // standard error, after the two hooks' marks
  std::string xmodl;
};

// Global, as the report keeps only a pointer to it and reads the number when the signal arrives.
uint16_t faultStatement = 0;

// The hooks run inside the signal handler, so they use plain write(2) and no stdio.
void MarkFlush() { (void)!write(STDERR_FILENO, "[flush]", 7); }
void MarkRestore() { (void)!write(STDERR_FILENO, "[restore]", 9); }

// Volatile hides the value from the compiler, which must emit a real store to address 16.
volatile uintptr_t badAddress = 16;
volatile int recursionLimit = 1 << 30;  // far beyond any stack

// The volatile frame and the addition after the call keep each level's 512 bytes on the stack; a
// tail call would turn this into a loop that never overflows.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth >= recursionLimit) return 0;
  return Recurse(depth + 1) + frame[0];
}

[[noreturn]] void FaultInChild(const Case& c, const std::string& record, int stderrFd) {
  // The child dies on purpose, so it should leave no core file behind.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  dup2(stderrFd, STDERR_FILENO);
  // Must come before InstallFaultReport, which looks at the locale once and prepares its texts for
  // it.
  setlocale(LC_CTYPE, c.locale);
  faultStatement = 123;
  SetFaultOutputFlushHook(MarkFlush);
  SetFaultTerminalRestoreHook(MarkRestore);
  FaultReportSetup setup;
  setup.recordPath = record;
  setup.modeText = "\xe7\x8b\xac\xe7\xab\x8b\xe5\x9e\x8b";
  setup.versionText = "GEOSHIFT RT 1.00";
  setup.statementNumber = &faultStatement;
  InstallFaultReport(setup);
  SetFaultModule(c.module);
  switch (c.fault) {
    case Fault::kBadAddress:
      *reinterpret_cast<volatile int*>(badAddress) = 1;
      break;
    case Fault::kStackOverflow:
      Recurse(0);
      break;
    case Fault::kSentSignal:
      raise(SIGBUS);
      break;
  }
  // Reaching this makes WIFSIGNALED false in the parent, which then prints "exit 99".
  _exit(99);  // not reached when the report works
}

// 続行不可能なエラーが発生しました, in UTF-8 and in the C locale's ASCII: a '?' for each
// character, never the program's code page 932 bytes.
const std::string kLeadUtf8 = "続行不可能なエラーが発生しました ";
const std::string kLeadAscii = std::string(16, '?') + " ";

TEST(FaultReport, ReportsAndRecordsTheFaultThenEndsByTheSignal) {
  const Case cases[] = {
      {"bad address", Fault::kBadAddress, "GEOSHIFT", "C", SIGSEGV,
       kLeadAscii + "GEOSHIFT [123?]\r\n", "GEOSHIFT"},
      {"stack overflow", Fault::kStackOverflow, "GEOSHIFT", "C", SIGSEGV,
       kLeadAscii + "GEOSHIFT [123?]\r\n", "GEOSHIFT"},
      {"no module, UTF-8", Fault::kBadAddress, "", "C.UTF-8", SIGSEGV,
       kLeadUtf8 + "(モジュール名不明) [123行]\r\n", "(モジュール名不明)"},
      {"sent signal", Fault::kSentSignal, "GEOSHIFT", "C", SIGBUS,
       kLeadAscii + "GEOSHIFT [123?]\r\n", "GEOSHIFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfigHome home;
    std::string record = home.store() + "/error-record";
    std::string errPath = home.root() + "/stderr";
    // An earlier report's values stay; an earlier fault's are replaced.
    std::filesystem::create_directory(home.store());
    std::ofstream(record) << "CODE=63\nXLINE=1\nLINE=57\n";
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errFd, 0);
    SubprocessSet set;
    const SubprocessSet::Started child = set.Start(ChildSetup{}, 0);
    if (child.inChild) FaultInChild(c, record, errFd);
    close(errFd);
    ASSERT_NE(child.process, nullptr);
    const ProcessEnd end = child.process->Finish();
    ASSERT_NE(end.signal, 0) << "exit " << end.exitCode;
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(ReadWholeFile(errPath), "[flush][restore]" + c.text);
    std::string expected =
        "CODE=63\nLINE=57\nXMODL=" + c.xmodl + "\nXLINE=123\nXMODE=独立型\nXRTL=GEOSHIFT RT 1.00\n";
    std::string got = ReadWholeFile(record);
    EXPECT_EQ(got.substr(0, expected.size()), expected);
    std::string tail = got.substr(std::min(got.size(), expected.size()));
    switch (c.fault) {
      case Fault::kBadAddress:
        EXPECT_EQ(tail, "XADDR=16\nXCODE=11\n");
        break;
      case Fault::kStackOverflow:
        EXPECT_NE(tail.find("XCODE=11\n"), std::string::npos) << tail;
        break;
      case Fault::kSentSignal:  // no address of the program's own
        EXPECT_EQ(tail, "XADDR=0\nXCODE=7\n");
        break;
    }
  }
}

// The record is written beside its place and renamed into it. A link planted at that
// temporary name must not lead the report into writing over another file.
TEST(FaultReport, WritesNoFileThroughALinkAtTheTemporaryName) {
  TempConfigHome home;
  std::filesystem::create_directory(home.store());
  const std::string record = home.store() + "/error-record";
  const std::string victim = home.root() + "/victim";
  std::ofstream(victim) << "keep me";
  std::filesystem::create_symlink(victim, record + ".fault-tmp");
  const Case c{"link", Fault::kBadAddress, "GEOSHIFT", "C", SIGSEGV, "", "GEOSHIFT"};
  int errFd = open("/dev/null", O_WRONLY);
  ASSERT_GE(errFd, 0);
  SubprocessSet set;
  const SubprocessSet::Started child = set.Start(ChildSetup{}, 0);
  if (child.inChild) FaultInChild(c, record, errFd);
  close(errFd);
  ASSERT_NE(child.process, nullptr);
  ASSERT_NE(child.process->Finish().signal, 0);
  EXPECT_EQ(ReadWholeFile(victim), "keep me");
  EXPECT_NE(ReadWholeFile(record).find("XLINE=123\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(lstat(record.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace geoshift
