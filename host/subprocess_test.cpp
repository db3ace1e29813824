// The subprocesses as their parent sees them: what a child writes arrives whole, its pipes
// end when it does, how it ended is told, and a wait on them ends when its time is up.
#include "host/subprocess.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/standard_streams.h"

namespace geoshift {
namespace {

// Whether the process is gone or only waiting to be reaped by whoever adopted it.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// Waits for a process it cannot reap, with a deadline that matters only when it never ends.
bool EndsWithin(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Ended(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Bytes that show where each one belongs: a piece lost, doubled or moved changes them.
std::string Numbered(size_t bytes, char salt) {
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) text += std::to_string(i) + salt;
  text.resize(bytes);
  return text;
}

// Everything the set's members write, read as the waits find it, until every pipe ends.
std::vector<std::string> ReadUntilDone(SubprocessSet& set, Subprocess& process) {
  std::vector<std::string> streams(2);
  std::vector<ReadyPipe> ready;
  while (!process.Done()) {
    EXPECT_TRUE(set.Wait(-1, ready));
    for (const ReadyPipe& pipe : ready) {
      EXPECT_EQ(pipe.process, &process);
      pipe.process->ReadAllInto(streams[pipe.stream], pipe.stream);
    }
  }
  return streams;
}

// Megabytes through one pipe, written in one go, come out whole and in order; then the pipe
// ends, the set hands the process back as done, and it exited with its status.
TEST(Subprocess, AChildsBytesArriveWholeAndThenItsPipeEnds) {
  const std::string sent = Numbered(3 << 20, ';');
  SubprocessSet set;
  const SubprocessSet::Started started = set.Start(HelperProcessSetup(), 5);
  if (started.inChild) EndProcessNow(WriteAllTo(started.pipe, sent) ? 3 : 1);
  ASSERT_NE(started.process, nullptr);
  Subprocess& child = *started.process;
  EXPECT_EQ(child.id(), 5u);
  EXPECT_EQ(set.NextDone(), nullptr);
  EXPECT_EQ(ReadUntilDone(set, child)[0], sent);
  EXPECT_FALSE(child.PipeOpen());
  EXPECT_TRUE(child.ReadSome(std::span<char>()).ended);
  EXPECT_EQ(set.NextDone(), &child);
  EXPECT_EQ(child.Finish().Status(), 3);
  EXPECT_EQ(child.pid(), -1);
  EXPECT_EQ(set.NextDone(), nullptr) << "a reaped process is not handed back again";
  set.Remove(&child);
}

// A child's standard output and error each come through a pipe of their own.
TEST(Subprocess, AChildsStandardStreamsArriveApart) {
  const std::string out = Numbered(200000, 'o');
  const std::string err = Numbered(150000, 'e');
  ChildSetup setup;
  setup.pipes = ChildPipes::kStandardStreams;
  SubprocessSet set;
  const SubprocessSet::Started started = set.Start(setup, 0);
  if (started.inChild) {
    EndProcessNow(WriteAllTo(kStandardOutput, out) && WriteAllTo(kStandardError, err) ? 0 : 1);
  }
  ASSERT_NE(started.process, nullptr);
  const std::vector<std::string> streams = ReadUntilDone(set, *started.process);
  EXPECT_EQ(streams[0], out);
  EXPECT_EQ(streams[1], err);
  EXPECT_EQ(started.process->Finish().Status(), 0);
}

// How a process ended, decoded once: its exit code, or the signal that ended it.
TEST(Subprocess, AnExitAndADeathBySignalAreTold) {
  struct Case {
    int exitCode;  // -1: ended by the signal
    int signal;
    int status;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{7, 0, 7}, Case{-1, SIGTERM, 128 + SIGTERM},
                        Case{-1, SIGKILL, 128 + SIGKILL}, Case{-1, SIGUSR2, 128 + SIGUSR2}}) {
    SCOPED_TRACE(c.status);
    SubprocessSet set;
    const SubprocessSet::Started started = set.Start(HelperProcessSetup(), 0);
    if (started.inChild) {
      if (c.signal != 0) {
        ::signal(c.signal, SIG_DFL);
        raise(c.signal);
      }
      EndProcessNow(c.exitCode);
    }
    ASSERT_NE(started.process, nullptr);
    const ProcessEnd end = started.process->Finish();
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(end.Status(), c.status);
  }
}

// A process forked in a group of its own starts one more that sets no death signal and
// stops itself at once, as a chunk process stopped from outside before it set its own would
// be. Killing the first ends that one too; in its parent's group it would live on, stopped,
// under whoever adopted it.
TEST(Subprocess, KillingAProcessOfItsOwnGroupEndsEverythingItForked) {
  SubprocessSet set;
  const SubprocessSet::Started forker = set.Start(HelperProcessSetup(ProcessGroup::kOwn), 0);
  if (forker.inChild) {
    ChildSetup bare;
    bare.parentDeathSignal = 0;
    SubprocessSet own;
    const SubprocessSet::Started started = own.Start(bare, 0);
    if (started.inChild) {
      raise(SIGSTOP);
      for (;;) pause();
    }
    const pid_t bareId = started.process != nullptr ? started.process->pid() : -1;
    const std::string_view said(reinterpret_cast<const char*>(&bareId), sizeof bareId);
    EndProcessNow(WriteAllTo(forker.pipe, said) ? 0 : 1);
  }
  ASSERT_NE(forker.process, nullptr);
  pid_t bare = -1;
  ASSERT_EQ(
      forker.process->ReadSome({reinterpret_cast<char*>(&bare), sizeof bare}, ReadWait::kUntilSome)
          .bytes,
      sizeof bare);
  ASSERT_GT(bare, 0);
  EXPECT_EQ(getpgid(bare), forker.process->pid()) << "the bare one joins its parent's group";
  forker.process->KillAndFinish();
  const bool ended = EndsWithin(bare, std::chrono::seconds(30));
  if (!ended) kill(bare, SIGKILL);
  EXPECT_TRUE(ended) << "the process the forker forked is left";
}

// A child that says nothing leaves a wait to end when its time is up, with no pipe ready;
// a wait with no pipe to listen to returns at once, whatever its time.
TEST(SubprocessSet, AWaitEndsAtItsTimeoutWhenNoChildSpeaks) {
  SubprocessSet set;
  std::vector<ReadyPipe> ready{ReadyPipe{}};
  EXPECT_TRUE(set.Wait(-1, ready)) << "no members";
  EXPECT_TRUE(ready.empty());
  const SubprocessSet::Started started = set.Start(HelperProcessSetup(), 0);
  if (started.inChild) {
    for (;;) pause();
  }
  ASSERT_NE(started.process, nullptr);
  EXPECT_TRUE(set.Wait(20, ready));
  EXPECT_TRUE(ready.empty());
  EXPECT_TRUE(set.Wait(-1, ready, [](const Subprocess&) { return false; })) << "none listened";
  EXPECT_TRUE(ready.empty());
  started.process->KillAndFinish();
}

// A byte in the wake pipe ends a wait, without any child having spoken.
TEST(SubprocessSet, TheWakePipeEndsAWait) {
  SubprocessSet set;
  const int wake = set.OpenWakePipe();
  ASSERT_GE(wake, 0);
  const SubprocessSet::Started started = set.Start(HelperProcessSetup(), 0);
  if (started.inChild) {
    for (;;) pause();
  }
  ASSERT_NE(started.process, nullptr);
  ASSERT_TRUE(WriteAllTo(wake, "!"));
  std::vector<ReadyPipe> ready;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(set.Wait(120000, ready));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
  EXPECT_TRUE(ready.empty());
  started.process->KillAndFinish();
}

// A new member holds nothing of the others': with the parent's read end of the first's
// pipe closed, nobody reads it, and the first, writing on, ends by SIGPIPE.
TEST(SubprocessSet, ANewMemberHoldsNoneOfTheOthersPipes) {
  SubprocessSet set;
  const SubprocessSet::Started writer = set.Start(HelperProcessSetup(), 0);
  if (writer.inChild) {
    const std::string piece(4096, 'w');
    for (;;) WriteAllTo(writer.pipe, piece);
  }
  ASSERT_NE(writer.process, nullptr);
  const SubprocessSet::Started idle = set.Start(HelperProcessSetup(), 1);
  if (idle.inChild) {
    for (;;) pause();
  }
  ASSERT_NE(idle.process, nullptr);
  writer.process->ClosePipes();
  const pid_t writerPid = writer.process->pid();
  const bool ended = EndsWithin(writerPid, std::chrono::seconds(30));
  if (!ended) kill(writerPid, SIGKILL);
  EXPECT_TRUE(ended) << "the second member kept the first's pipe open";
  EXPECT_EQ(writer.process->Finish().signal, ended ? SIGPIPE : SIGKILL);
  idle.process->KillAndFinish();
}

}  // namespace
}  // namespace geoshift
