#ifndef GEOSHIFT_HOST_SUBPROCESS_H_
#define GEOSHIFT_HOST_SUBPROCESS_H_

#include <signal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace geoshift {

// Work done in forked copies of this process that report back through pipes: every fork,
// every wait on their pipes and every reap goes through a SubprocessSet and its passive
// Subprocesses.

// Whether a new process leads a process group of its own, which everything it forks joins,
// or stays in its parent's.
enum class ProcessGroup { kParents, kOwn };

// The pipes from a new process to its parent.
enum class ChildPipes {
  kOne,              // one pipe, whose write end the new process is handed
  kStandardStreams,  // its standard output and its standard error, a pipe each
};

// How a new process begins, which differs with what it is for.
struct ChildSetup {
  ProcessGroup group = ProcessGroup::kParents;
  ChildPipes pipes = ChildPipes::kOne;
  // The capacity of each pipe in bytes, 0 for the host's own.
  int pipeBytes = 0;
  // The signal the new process is sent when its parent ends (0: none), and the exit status
  // it ends with at once when its parent ended before that could be set.
  int parentDeathSignal = SIGKILL;
  int orphanStatus = 1;
  // Signals held back from just before the fork until the new process has run prepare, so
  // that none finds it with its parent's dispositions; the mask is as before on both sides
  // afterwards.
  const sigset_t* heldBack = nullptr;
  // Runs in the new process before it goes on (before its pipes take the place of its
  // standard streams): its signals' dispositions and whatever else it needs.
  std::function<void()> prepare;
};

// A process that helps its parent with its work: it ends when its parent does (SIGKILL),
// takes the default action of every fault signal (its parent reports faults, it does not)
// and ignores the stop signals, which its parent honours. One pipe.
ChildSetup HelperProcessSetup(ProcessGroup group = ProcessGroup::kParents);

// How a process ended, its wait status decoded.
struct ProcessEnd {
  int exitCode = -1;  // what it exited with; -1 when it did not exit
  int signal = 0;     // the signal that ended it; 0 when none did
  // As a shell tells it: the exit code, 128 + the signal, 1 for anything else.
  int Status() const;
};

// What one read of a pipe gave.
struct PipeRead {
  size_t bytes = 0;
  bool ended = false;  // the pipe is at its end (or failed), and is closed now
};

// Whether a read waits for the pipe to have something.
enum class ReadWait { kNow, kUntilSome };

// One process started by a SubprocessSet, as its parent sees it: its id and the read ends
// of its pipes. Passive: it does nothing by itself, and is read, signalled or reaped only
// when asked. The pipes are not blocking; a wait for them is the set's Wait, or a read
// kUntilSome.
class Subprocess {
 public:
  explicit Subprocess(size_t id) : id_(id) {}
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // What its starter named it.
  size_t id() const { return id_; }
  // -1 once it has been reaped.
  int pid() const { return pid_; }

  // Up to room's size bytes of what the stream's pipe holds (stream 0 is the one pipe or
  // standard output, 1 standard error); none, not ended, when it holds nothing yet and the
  // read does not wait.
  PipeRead ReadSome(std::span<char> room, ReadWait wait = ReadWait::kNow, size_t stream = 0);
  // Appends everything the stream's pipe holds now to text; false once it is at its end.
  bool ReadAllInto(std::string& text, size_t stream = 0);
  bool PipeOpen(size_t stream = 0) const { return pipes_[stream] >= 0; }
  // Whether every pipe is at its end: the process has ended, or is about to.
  bool Done() const { return pipes_[0] < 0 && pipes_[1] < 0; }
  void ClosePipes();

  // Sends the signal to the process alone.
  void Signal(int signal) const;
  // Waits until the process has ended, and reaps it.
  ProcessEnd Finish();
  // Ends it at once (SIGKILL) and reaps it. A process that leads its own group is killed
  // with the whole group: what it forked ends too, even a process stopped (SIGSTOP) before
  // it could set its death signal.
  void KillAndFinish();
  // Waits for the process to end by itself, looking at stop() after every signal and at
  // least every lookMs; once stop() holds, KillAndFinish: a process that was stopped
  // (SIGSTOP) holds up no one who is to stop. Where the host cannot wait for a process with
  // a timeout, the same as Finish().
  void FinishUnless(bool (*stop)(), int lookMs);

 private:
  friend class SubprocessSet;

  size_t id_;
  int pid_ = -1;
  int pipes_[2] = {-1, -1};
};

// A pipe of a member that can be read (or is at its end).
struct ReadyPipe {
  Subprocess* process = nullptr;
  size_t stream = 0;
};

// The subprocesses of this process: starts them, waits on their pipes, and hands back
// those whose pipes have all ended. A new process holds none of the set's descriptors.
class SubprocessSet {
 public:
  SubprocessSet() = default;
  ~SubprocessSet();
  SubprocessSet(SubprocessSet&& other) noexcept;
  SubprocessSet& operator=(SubprocessSet&& other) noexcept;

  // What Start did, on the side of the fork it returns on.
  struct Started {
    // In the parent: the new member; null when the host refused, with error its errno.
    Subprocess* process = nullptr;
    int error = 0;
    // In the new process: true, with its pipe's write end (ChildPipes::kOne). There the set
    // holds nothing of its parent's any more: its members are not this process's children.
    bool inChild = false;
    int pipe = -1;
  };
  // Forks a new member, named id. Returns twice, like fork.
  Started Start(const ChildSetup& setup, size_t id);

  // A pipe whose bytes only wake the set's waits, for a signal handler to write a byte to:
  // returns its write end, -1 when the host refused one. Drained when it wakes a wait.
  int OpenWakePipe();

  // Waits up to timeoutMs (-1: without limit) until a pipe of a member that listened
  // accepts (every member when it is empty) can be read or has ended, or the wake pipe
  // wakes; ready gets those pipes. A signal ends the wait early with none. Returns at once
  // when no pipe is listened to; false when the wait failed.
  bool Wait(int timeoutMs, std::vector<ReadyPipe>& ready,
            const std::function<bool(const Subprocess&)>& listened = {});
  // A member whose pipes have all ended and that is not reaped yet, null when there is none.
  Subprocess* NextDone() const;
  // The member forgotten, its pipes closed; reaped or not, as its owner left it.
  void Remove(Subprocess* process);

 private:
  void LetGoInChild();
  void CloseWakePipe();

  std::vector<std::unique_ptr<Subprocess>> members_;
  int wake_[2] = {-1, -1};
};

// Ends the process at once, without static destructors or exit handlers.
[[noreturn]] void EndProcessNow(int status);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_SUBPROCESS_H_
