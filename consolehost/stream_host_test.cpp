#include "consolehost/stream_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/console_signals.h"
#include "host/subprocess.h"
#include "testing/test_pipe.h"

namespace geoshift {
namespace {

// 座標 in code page 932 and in UTF-8.
const std::string kZahyouCp932 = "\x8d\xc0\x95\x57";
const std::string kZahyouUtf8 = "\xe5\xba\xa7\xe6\xa8\x99";

// A stream host over three pipes: keys go in through in.write, the console comes out of
// out.read and the message boxes out of err.read.
struct StreamFixture {
  TestPipe in, out, err;
  StreamHost host;
  explicit StreamFixture(bool utf8) : host(in.read, out.write, err.write, utf8) {}
};

TEST(StreamHostOutput, PassesCp932BytesUnchangedOutsideUtf8) {
  StreamFixture f(/*utf8=*/false);
  f.host.Output(kZahyouCp932 + "\r\n\xb6");
  f.host.Close();
  EXPECT_EQ(f.out.Drain(), kZahyouCp932 + "\r\n\xb6");
}

TEST(StreamHostOutput, ConvertsToUtf8EvenWhenACharacterIsSplitBetweenHandOvers) {
  StreamFixture f(/*utf8=*/true);
  f.host.Output("x\x8d");
  f.host.Output("\xc0\x95\x57\r\n");
  f.host.Close();
  EXPECT_EQ(f.out.Drain(), "x" + kZahyouUtf8 + "\r\n");
}

TEST(StreamHostOutput, ShowsABrokenCharacterAsTheReplacementMark) {
  StreamFixture f(/*utf8=*/true);
  f.host.Output(
      "a\xa0"
      "b\x81");
  f.host.Close();
  EXPECT_EQ(f.out.Drain(),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

TEST(StreamHostOutput, IsHeldUntilTheProgramWaitsForKeys) {
  StreamFixture f(/*utf8=*/false);
  f.host.Output("name? ");
  EXPECT_EQ(f.out.Waiting(), 0);
  f.in.Put("town\n");
  EXPECT_EQ(f.host.Wait().keys, "town\r");
  EXPECT_EQ(f.out.Drain(), "name? ");
}

TEST(StreamHostOutput, AVanishedReaderClosesTheWindowWithoutKillingTheProgram) {
  StreamFixture f(/*utf8=*/false);
  f.out.CloseRead();
  f.host.Output("lost");
  f.in.Put("x");
  EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed);
  EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kClosed);
}

TEST(StreamHostKeys, EachLineEndIsOneEnterAndEachWaitGivesOneLine) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put("a\rb\nc\r\nd\n\ne");
  for (const char* line : {"a\r", "b\r", "c\r", "d\r", "\r", "e"}) {
    EXPECT_EQ(f.host.Wait().keys, line);
  }
}

// A script's answers to all the questions arrive in one read; each question gets its own.
TEST(StreamHostKeys, AnswersReadTogetherWaitForTheirQuestions) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put("town\n0\n1\n");
  EXPECT_EQ(f.host.Wait().keys, "town\r");
  f.in.CloseWrite();
  EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kNone);  // servicing takes none of them
  EXPECT_EQ(f.host.Wait().keys, "0\r");
  EXPECT_EQ(f.host.Wait().keys, "1\r");
  EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed);
}

TEST(StreamHostKeys, CrLfSplitBetweenReadsIsStillOneEnter) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put("a\r");
  EXPECT_EQ(f.host.Wait().keys, "a\r");
  f.in.Put("\nb");
  EXPECT_EQ(f.host.Wait().keys, "b");
}

TEST(StreamHostKeys, ConvertsUtf8ToCp932) {
  StreamFixture f(/*utf8=*/true);
  f.in.Put(kZahyouUtf8 + "\xef\xbd\xb6\n");
  EXPECT_EQ(f.host.Wait().keys, kZahyouCp932 + "\xb6\r");
}

TEST(StreamHostKeys, PassesBytesUnchangedOutsideUtf8) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put(kZahyouCp932 + "\x08");
  EXPECT_EQ(f.host.Wait().keys, kZahyouCp932 + "\x08");
}

TEST(StreamHostKeys, DropsCharactersCp932LacksAndNulBytes) {
  StreamFixture f(/*utf8=*/true);
  f.in.Put(std::string("caf\xc3\xa9\0!", 7));
  EXPECT_EQ(f.host.Wait().keys, "caf!");
}

TEST(StreamHostKeys, EndOfInputIsTheWindowClosing) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put("last");
  f.in.CloseWrite();
  EXPECT_EQ(f.host.Wait().keys, "last");
  EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed);
  EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed);
  EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kClosed);
}

TEST(StreamHostKeys, PollNeverReadsTheInput) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put("typed ahead\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kNone);
  EXPECT_EQ(f.in.Waiting(), 12);
  EXPECT_EQ(f.host.Wait().keys, "typed ahead\r");
}

TEST(StreamHostSignals, SigintIsABreakRequestAndCtrlC) {
  StreamFixture f(/*utf8=*/false);
  EXPECT_FALSE(f.host.TakeBreakRequest());
  raise(SIGINT);
  EXPECT_TRUE(f.host.TakeBreakRequest());
  EXPECT_FALSE(f.host.TakeBreakRequest());
  ConsoleEvent e = f.host.Poll();
  EXPECT_EQ(e.kind, ConsoleEvent::kKeys);
  EXPECT_EQ(e.keys, "\x03");
  EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kNone);
}

// A new terminal size means nothing to a stream: the poll drops it, so the servicings after
// it can be quiet ones again.
TEST(StreamHostSignals, ANewTerminalSizeIsDroppedByThePoll) {
  StreamFixture f(/*utf8=*/false);
  raise(SIGWINCH);
  EXPECT_FALSE(f.host.PollQuiet());
  EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kNone);
  EXPECT_FALSE(AnyConsoleSignal());
  EXPECT_TRUE(f.host.PollQuiet());
}

TEST(StreamHostSignals, SigtermAndSighupCloseTheWindow) {
  for (int signo : {SIGTERM, SIGHUP}) {
    StreamFixture f(/*utf8=*/false);
    EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kNone);
    raise(signo);
    EXPECT_EQ(f.host.Poll().kind, ConsoleEvent::kClosed) << signo;
    EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed) << signo;
  }
}

TEST(StreamHostSignals, SigtermDropsAnswersNotYetTaken) {
  StreamFixture f(/*utf8=*/false);
  f.in.Put("a\nb\n");
  EXPECT_EQ(f.host.Wait().keys, "a\r");
  raise(SIGTERM);
  EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed);
}

// Whether the process of that /proc/<pid>/stat is asleep (its state after the command's
// closing parenthesis is S); only calls that are safe after fork.
bool Sleeping(const char* stat) {
  const int fd = open(stat, O_RDONLY);
  if (fd < 0) return false;
  char line[512];
  const ssize_t got = read(fd, line, sizeof line);
  close(fd);
  for (ssize_t i = got - 1; i >= 0; --i) {
    if (line[i] == ')') return i + 2 < got && line[i + 2] == 'S';
  }
  return false;
}

// A signal that comes while the host blocks in Wait ends the wait.
TEST(StreamHostSignals, SigtermEndsAWaitInProgress) {
  StreamFixture f(/*utf8=*/false);
  const pid_t self = getpid();
  const std::string stat = "/proc/" + std::to_string(self) + "/stat";
  SubprocessSet set;
  const SubprocessSet::Started child = set.Start(ChildSetup{}, 0);
  ASSERT_TRUE(child.inChild || child.process != nullptr);
  if (child.inChild) {
    // The signal comes once the test sleeps, which it does only in the wait, however long a
    // loaded machine takes to get it there (a minute at the most).
    for (int i = 0; i < 60000 && !Sleeping(stat.c_str()); ++i) usleep(1000);
    kill(self, SIGTERM);
    _exit(0);
  }
  EXPECT_EQ(f.host.Wait().kind, ConsoleEvent::kClosed);
  child.process->Finish();
}

TEST(StreamHostMessageBox, GoesToTheErrorStreamWithLineFeeds) {
  StreamFixture f(/*utf8=*/true);
  f.host.MessageBox("geoshift.EXE", "\r\n" + kZahyouCp932 + "\r\nx", BoxIcon::kWarning);
  EXPECT_EQ(f.err.Drain(), "geoshift.EXE: \n" + kZahyouUtf8 + "\nx\n");
  EXPECT_EQ(f.out.Waiting(), 0);
}

}  // namespace
}  // namespace geoshift
