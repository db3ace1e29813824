#ifndef GEOSHIFT_HOST_FORKED_PROCESSES_H_
#define GEOSHIFT_HOST_FORKED_PROCESSES_H_

#include <cstddef>
#include <vector>

namespace geoshift {

// The operating system's part of doing work in forked copies of this process that report
// back through a pipe: the fork with its pipe, the parent's waits and reads, and the ends.

// A process forked with a pipe from it to its parent. In the parent pid is the new
// process and fd the pipe's read end; in the new process pid is 0 and fd the write end.
// pid is -1 (and nothing was forked) when the host refused.
struct ForkedProcess {
  int pid = -1;
  int fd = -1;
};
// Whether a new process leads a process group of its own, which everything it forks joins,
// or stays in its parent's.
enum class ProcessGroup { kParents, kOwn };
// The new process ends when its parent does, takes the default action of every fault
// signal (its parent reports faults, it does not) and ignores the stop signals, which its
// parent honours.
ForkedProcess ForkWithPipe(ProcessGroup group = ProcessGroup::kParents);

// Reads what fd has now, up to room bytes, into bytes (blocking only when it has nothing
// yet); 0 at the end of the pipe or on a failure.
size_t ReadSomeFrom(int fd, char* bytes, size_t room);
// Waits up to timeoutMs (-1: without limit) until one of fds can be read; ready[i] tells
// which. Returns false when the wait failed.
bool WaitUntilReadable(const std::vector<int>& fds, std::vector<bool>& ready, int timeoutMs);
void CloseDescriptor(int fd);
// Waits for the process to end (after killing it when kill), so that it leaves nothing. A
// process that leads its own group is killed with the whole group: what it forked ends
// too, even a process stopped (SIGSTOP) before it could set its death signal.
void ReapProcess(int pid, bool kill);
// Waits for the process to end by itself, looking at stop() after every signal and at least
// every lookMs; once stop() holds, kills the process and reaps it: a process that was
// stopped (SIGSTOP) holds up no one who is to stop. Where the host cannot wait for a process
// with a timeout, the same as ReapProcess(pid, false).
void ReapProcessUnless(int pid, bool (*stop)(), int lookMs);
// Ends the process at once, without static destructors or exit handlers.
[[noreturn]] void EndProcessNow(int status);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_FORKED_PROCESSES_H_
