#ifndef GEOSHIFT_HOST_CHUNK_PROCESSES_H_
#define GEOSHIFT_HOST_CHUNK_PROCESSES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace geoshift {

// The operating system's part of converting stretches of one map in forked processes
// (see parallel/chunked_conversion.h): the fork with its pipe, the waits and the reads of
// the parent, and the file system of the forked process.

// A process forked with a pipe from it to its parent. In the parent pid is the new
// process and fd the pipe's read end; in the new process pid is 0 and fd the write end.
// pid is -1 (and nothing was forked) when the host refused.
struct ForkedChunkProcess {
  int pid = -1;
  int fd = -1;
};
// The new process ends when its parent does, takes the default action of every fault
// signal (its parent reports faults, it does not) and ignores the stop signals, which its
// parent honours.
ForkedChunkProcess ForkChunkProcess();

// Reads what fd has now, up to room bytes, into bytes (blocking only when it has nothing
// yet); 0 at the end of the pipe or on a failure.
size_t ReadSomeFrom(int fd, char* bytes, size_t room);
// Waits up to timeoutMs (-1: without limit) until one of fds can be read; ready[i] tells
// which. Returns false when the wait failed.
bool WaitUntilReadable(const std::vector<int>& fds, std::vector<bool>& ready, int timeoutMs);
void CloseDescriptor(int fd);
// Waits for the process to end (after killing it when kill), so that it leaves nothing.
void ReapProcess(int pid, bool kill);
// Ends the process at once, without static destructors or exit handlers.
[[noreturn]] void EndProcessNow(int status);

// The file system of a forked chunk process: reads at offsets of its own through pread,
// so the file pointer it shares with its parent is never moved, and writes gathered in
// memory instead of the file. Everything else is the host's.
class PositionalFileSystem : public FileSystem {
 public:
  explicit PositionalFileSystem(FileSystem& host) : host_(host) {}
  int AbsolutePath(const std::string& name, std::string& absolute) override {
    return host_.AbsolutePath(name, absolute);
  }
  int OpenForReading(const std::string& path, FileHandle& handle) override {
    return host_.OpenForReading(path, handle);
  }
  int CreateNew(const std::string&, FileHandle&) override { return EROFS; }
  int Lock(FileHandle, ShareLock) override { return 0; }
  // Only the output's size is asked for once the process runs: what it wrote so far.
  int Size(FileHandle, uint64_t& size) override {
    size = written_.size();
    return 0;
  }
  int Seek(FileHandle handle, uint64_t offset) override;
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override;
  int Truncate(FileHandle, uint64_t) override { return 0; }
  int Close(FileHandle) override { return 0; }

  // Every byte written, in order.
  std::string& written() { return written_; }

 private:
  FileSystem& host_;
  std::vector<uint64_t> offsets_;  // by handle
  std::string written_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CHUNK_PROCESSES_H_
