#ifndef GEOSHIFT_HOST_CHUNK_PROCESSES_H_
#define GEOSHIFT_HOST_CHUNK_PROCESSES_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
// Waits for the process to end by itself, looking at stop() after every signal and at least
// every lookMs; once stop() holds, kills the process and reaps it: a process that was
// stopped (SIGSTOP) holds up no one who is to stop. Where the host cannot wait for a process
// with a timeout, the same as ReapProcess(pid, false).
void ReapProcessUnless(int pid, bool (*stop)(), int lookMs);
// Ends the process at once, without static destructors or exit handlers.
[[noreturn]] void EndProcessNow(int status);

// Memory shared by a process and the chunk processes forked after it is made: a ring of
// slots where each chunk's output is written by its chunk process and handed over from by
// the parent, so that the bytes are neither copied into a pipe nor out of one. Chunk k has
// slot k modulo the slots; the parent tells through a word of each slot, in the same memory,
// which chunk may write the slot next, and a chunk process writes a slot only once the chunk
// that had it before is done with.
class SharedChunkSlots {
 public:
  SharedChunkSlots() = default;
  ~SharedChunkSlots();
  SharedChunkSlots(const SharedChunkSlots&) = delete;
  SharedChunkSlots& operator=(const SharedChunkSlots&) = delete;
  SharedChunkSlots(SharedChunkSlots&& other) noexcept { *this = std::move(other); }
  SharedChunkSlots& operator=(SharedChunkSlots&& other) noexcept;

  // The chunks a ring may be used for: the words count them in 32 bits.
  static constexpr uint64_t kMostChunks = uint64_t{1} << 31;

  // Room for slots slots of slotBytes each, taken from memory only where it is written;
  // false (and no slots) when the host refused it.
  bool Create(size_t slots, size_t slotBytes);
  // Null and 0 without slots.
  char* Slot(uint64_t chunk) const;
  size_t slotBytes() const { return slotBytes_; }

  // In the parent: every chunk below count (below kMostChunks) is done with, and the chunk
  // a ring after each may write its slot. Counts only grow.
  void DoneBelow(uint64_t count);
  // In a chunk process: waits until the chunk's slot may be written, that is until the chunk
  // a ring before it is done with. Returns at once without slots.
  void WaitUntilWritable(uint64_t chunk);
  // In a chunk process: waits until the chunk is done with.
  void WaitUntilDoneWith(uint64_t chunk);
  // Gives the memory of the chunk's slot back to the host, for a slot that no chunk writes
  // again, once its chunk is done with: then the process that unmaps the ring last, which
  // may be the parent on its way to its end, frees little. Its bytes read as 0 afterwards.
  void GiveBack(uint64_t chunk);

 private:
  // What the processes share of each slot, apart from its bytes.
  struct SlotTurn {
    std::atomic<uint32_t> writableFrom;  // the first chunk that may write the slot
    std::atomic<uint32_t> waiting;       // 1 while a chunk process sleeps for it
  };

  void Unmap();
  // Waits until the slot's turn is at least wanted.
  void WaitForTurn(size_t slot, uint32_t wanted);

  char* memory_ = nullptr;
  char* firstSlot_ = nullptr;
  size_t mappedBytes_ = 0;
  size_t slots_ = 0;
  size_t slotBytes_ = 0;
  SlotTurn* turns_ = nullptr;  // at the start of the memory, one for each slot
  uint64_t doneBelow_ = 0;     // in the parent
};

// The file system of a forked chunk process: reads at offsets of its own through the
// host's ReadAt, so the file pointer it shares with its parent is never moved, and writes gathered
// in memory instead of the file: into the room given (a chunk's shared slot) while they fit, else
// into memory of its own. Everything else is the host's.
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
    size = Output().size();
    return 0;
  }
  int Seek(FileHandle handle, uint64_t offset) override;
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override;
  int Truncate(FileHandle, uint64_t) override { return 0; }
  int Close(FileHandle) override { return 0; }

  // What is written from now on goes to the room's `capacity` bytes first; what was written
  // before is forgotten.
  void WriteInto(char* room, size_t capacity);
  // Every byte written since, in order; and whether they all lie in the room.
  std::string_view Output() const {
    return inRoom_ ? std::string_view(room_, roomUsed_) : std::string_view(spilled_);
  }
  bool InRoom() const { return inRoom_; }
  // The bytes written when they did not fit the room, taken away.
  std::string TakeSpilled() { return std::move(spilled_); }

 private:
  FileSystem& host_;
  std::vector<uint64_t> offsets_;  // by handle
  char* room_ = nullptr;
  size_t roomCapacity_ = 0;
  size_t roomUsed_ = 0;
  bool inRoom_ = true;
  std::string spilled_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CHUNK_PROCESSES_H_
