#ifndef GEOSHIFT_TESTS_PROGRAM_PROCESS_H_
#define GEOSHIFT_TESTS_PROGRAM_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geoshift::testing {

// The real geoshift running in the background through the stream host: its answers come
// from a file, its standard output and error go to files, and the test may signal it while
// it converts. A process still running when this goes away is killed and reaped.
class ProgramProcess {
 public:
  struct Options {
    std::string workingDirectory;
    std::string configHome;  // XDG_CONFIG_HOME (and HOME above it)
    std::string answers;     // standard input
    // Standard output into a small pipe that the test never reads, so that the program
    // stops as soon as it has filled it: a console nobody looks at.
    bool unreadConsole = false;
    std::vector<std::string> arguments = {};  // after the program's name
    // The most descriptors the program may hold open (ulimit -n, set by a shell that then
    // runs it); 0: this process's own limit.
    unsigned openFileLimit = 0;
    // Standard input from a pipe that the test holds open and writes to (answers unused),
    // so that the program waits for more of it for as long as the test wants.
    bool heldInput = false;
    // TMPDIR for the program; empty: none set.
    std::string temporaryFolder = {};
  };

  explicit ProgramProcess(const Options& options);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Signal(int signal) const;
  // Whether the process has ended (it is reaped then).
  bool Ended();
  // Its exit status, 128 + the signal when a signal ended it; -1 after the timeout.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The signal that ended it, 0 when it exited or has not ended: what tells a status of
  // 128 + n from an exit with that number.
  int EndingSignal() const { return endingSignal_; }

  std::string Console() const;  // standard output (empty for an unread console)
  // Reads and drops what an unread console's pipe holds now, without waiting: the program
  // goes on writing to it.
  void DropConsole() const;
  // Reads and drops the next count bytes of an unread console, waiting for them; fewer only
  // when the program closed it first. How many were read.
  size_t ReadConsole(size_t count) const;
  // Everything an unread console's pipe still gives, read until the program closes it.
  std::string TakeConsole() const;
  // Whether the process waits inside a write to its standard output (x86-64 numbers the
  // write call 1), as it does once an unread console's pipe is full.
  bool WaitingToWriteConsole() const;
  // Writes all of bytes to a held standard input; false when it could not.
  bool WriteInput(std::string_view bytes) const;
  // Closes a held standard input: the program reads its end.
  void CloseInput();
  std::string Errors() const;  // standard error
  // The file offset of the descriptor the process holds open on path (for a file read or
  // written from its start: how far it got); nothing when it holds none.
  std::optional<uint64_t> OffsetOf(const std::string& path) const;

 private:
  std::string folder_;  // holds the answers and the two streams
  pid_t pid_ = -1;
  int consolePipe_ = -1;  // the read end of an unread console
  int inputPipe_ = -1;    // the write end of a held standard input
  int status_ = -1;
  int endingSignal_ = 0;
};

// Polls the condition every millisecond until it holds; false when the timeout passed.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The size of a file, 0 when there is none.
uint64_t FileSizeOf(const std::string& path);

// Field index of /proc/<pid>/stat after the command (0: the state, 1: the parent); empty
// when the process is gone.
std::string ProcessStatField(pid_t pid, int index);
// A process whose parent is the given one (the program started by a pane's shell, a
// worker of the program); -1 when there is none.
pid_t ChildProcessOf(pid_t parent);
// Every process whose parent is the given one.
std::vector<pid_t> ChildProcessesOf(pid_t parent);
// Whether the process exists and has not ended (a zombie has).
bool ProcessRuns(pid_t pid);
// Whether the signal is in a signal set that /proc/<pid>/status shows ("SigCgt": caught,
// "ShdPnd": sent to the process and not yet delivered, as while it is stopped).
bool ProcessSignalSetHas(pid_t pid, const std::string& field, int signal);
// The offset of the descriptor a process holds open on path; nothing when it holds none.
std::optional<uint64_t> OffsetInProcess(pid_t pid, const std::string& path);
// The number of the system call the process is blocked in ("7" for poll on x86-64),
// "running" when it is not blocked, empty when it is gone.
std::string BlockedSystemCall(pid_t pid);

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_PROGRAM_PROCESS_H_
