#include "host/chunk_processes.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace geoshift {

ForkedChunkProcess ForkChunkProcess() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  // A chunk's result passes in a few large pieces rather than many small ones.
  fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
  // Taken before the fork, so that the new process has a value to compare with getppid.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return {};
  }
  if (pid > 0) {
    // The parent must drop its copy of the write end: a read reports the end of the pipe only once
    // every copy is closed.
    close(ends[1]);
    return {pid, ends[0]};
  }
  close(ends[0]);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // the parent ended before the death signal was set
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE}) {
    ::signal(signal, SIG_DFL);
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGWINCH}) {
    ::signal(signal, SIG_IGN);
  }
  return {0, ends[1]};
}

size_t ReadSomeFrom(int fd, char* bytes, size_t room) {
  for (;;) {
    const ssize_t got = read(fd, bytes, room);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

// A timeout or a signal also returns true, with every entry of ready false.
bool WaitUntilReadable(const std::vector<int>& fds, std::vector<bool>& ready, int timeoutMs) {
  std::vector<pollfd> polled(fds.size());
  for (size_t i = 0; i < fds.size(); ++i) polled[i] = {fds[i], POLLIN, 0};
  ready.assign(fds.size(), false);
  for (;;) {
    const int count = poll(polled.data(), polled.size(), timeoutMs);
    if (count < 0 && errno == EINTR) return true;  // a signal: the caller looks again
    if (count < 0) return false;
    // Any event counts, not just POLLIN: a pipe whose writer has gone may report only POLLHUP, and
    // the next read then finds the end.
    for (size_t i = 0; i < fds.size(); ++i) ready[i] = polled[i].revents != 0;
    return true;
  }
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

void ReapProcess(int pid, bool kill) {
  if (pid <= 0) return;
  if (kill) ::kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ReapProcessUnless(int pid, bool (*stop)(), int lookMs) {
  if (pid <= 0) return;
#ifdef SYS_pidfd_open
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  const int pidFd = -1;
#endif
  if (pidFd < 0) return ReapProcess(pid, false);
  for (;;) {
    const pid_t ended = waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (stop()) {
      ReapProcess(pid, true);
      break;
    }
    // Readable once the process has ended; a signal or the timeout sends it round to look.
    pollfd polled{pidFd, POLLIN, 0};
    poll(&polled, 1, lookMs);
  }
  close(pidFd);
}

void EndProcessNow(int status) { _exit(status); }

SharedChunkSlots::~SharedChunkSlots() { Unmap(); }

SharedChunkSlots& SharedChunkSlots::operator=(SharedChunkSlots&& other) noexcept {
  if (this == &other) return *this;
  Unmap();
  memory_ = std::exchange(other.memory_, nullptr);
  firstSlot_ = std::exchange(other.firstSlot_, nullptr);
  mappedBytes_ = std::exchange(other.mappedBytes_, 0);
  slots_ = std::exchange(other.slots_, 0);
  slotBytes_ = std::exchange(other.slotBytes_, 0);
  turns_ = std::exchange(other.turns_, nullptr);
  doneBelow_ = std::exchange(other.doneBelow_, 0);
  return *this;
}

void SharedChunkSlots::Unmap() {
  if (memory_ != nullptr) munmap(memory_, mappedBytes_);
  memory_ = firstSlot_ = nullptr;
  mappedBytes_ = slots_ = slotBytes_ = 0;
  turns_ = nullptr;
  doneBelow_ = 0;
}

bool SharedChunkSlots::Create(size_t slots, size_t slotBytes) {
  Unmap();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (slots == 0 || slots >= kMostChunks || slotBytes == 0) return false;
  // The slots' turns have pages of their own, apart from the bytes the processes write.
  const size_t turnBytes = (slots * sizeof(SlotTurn) + page - 1) / page * page;
  if (slotBytes > (SIZE_MAX - turnBytes) / slots) return false;
  const size_t bytes = turnBytes + slots * slotBytes;
  // Pages are taken only when first written, so a ring of generous slots costs no more
  // memory than the output that passes through it.
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return false;
  memory_ = static_cast<char*>(memory);
  firstSlot_ = memory_ + turnBytes;
  mappedBytes_ = bytes;
  slots_ = slots;
  slotBytes_ = slotBytes;
  turns_ = reinterpret_cast<SlotTurn*>(memory_);
  for (size_t i = 0; i < slots; ++i) {
    new (&turns_[i].writableFrom) std::atomic<uint32_t>(static_cast<uint32_t>(i));
    new (&turns_[i].waiting) std::atomic<uint32_t>(0);
  }
  return true;
}

char* SharedChunkSlots::Slot(uint64_t chunk) const {
  if (firstSlot_ == nullptr) return nullptr;
  return firstSlot_ + static_cast<size_t>(chunk % slots_) * slotBytes_;
}

// A waiting chunk process notes that it waits and then looks at the slot's turn again; the
// parent stores the turn and then looks whether anyone waits. Both in one total order
// (seq_cst), so either the chunk process sees the new turn or the parent sees it waiting and
// wakes it: no wake is lost, and a slot nobody waits for costs no system call.
void SharedChunkSlots::DoneBelow(uint64_t count) {
  if (turns_ == nullptr) return;
  for (; doneBelow_ < count && doneBelow_ < kMostChunks; ++doneBelow_) {
    SlotTurn& turn = turns_[doneBelow_ % slots_];
    // Every read of the slot for the chunk done with comes before this store.
    turn.writableFrom.store(static_cast<uint32_t>(doneBelow_ + slots_));
    if (turn.waiting.exchange(0) != 0) {
      syscall(SYS_futex, &turn.writableFrom, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
  }
}

void SharedChunkSlots::WaitForTurn(size_t slot, uint32_t wanted) {
  SlotTurn& turn = turns_[slot];
  for (;;) {
    uint32_t from = turn.writableFrom.load();
    if (from >= wanted) return;
    turn.waiting.store(1);
    from = turn.writableFrom.load();
    if (from >= wanted) return;
    // Sleeps only while the turn is still `from`: a turn stored meanwhile ends it at once.
    // EINTR and EAGAIN send it round to look again.
    syscall(SYS_futex, &turn.writableFrom, FUTEX_WAIT, from, nullptr, nullptr, 0);
  }
}

void SharedChunkSlots::WaitUntilWritable(uint64_t chunk) {
  if (turns_ == nullptr || chunk >= kMostChunks) return;
  WaitForTurn(static_cast<size_t>(chunk % slots_), static_cast<uint32_t>(chunk));
}

void SharedChunkSlots::WaitUntilDoneWith(uint64_t chunk) {
  if (turns_ == nullptr || chunk >= kMostChunks) return;
  WaitForTurn(static_cast<size_t>(chunk % slots_), static_cast<uint32_t>(chunk + slots_));
}

void SharedChunkSlots::GiveBack(uint64_t chunk) {
  if (firstSlot_ == nullptr) return;
  // Only whole pages can be given back; the bits of pages at a slot's ends stay.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<uintptr_t>(Slot(chunk));
  const uintptr_t first = (from + page - 1) / page * page;
  const uintptr_t end = (from + slotBytes_) / page * page;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_REMOVE);
}

void PositionalFileSystem::WriteInto(char* room, size_t capacity) {
  room_ = room;
  roomCapacity_ = room != nullptr ? capacity : 0;
  roomUsed_ = 0;
  inRoom_ = true;
  spilled_.clear();
}

int PositionalFileSystem::Seek(FileHandle handle, uint64_t offset) {
  if (handle < 0) return EBADF;
  const size_t at = static_cast<size_t>(handle);
  if (offsets_.size() <= at) offsets_.resize(at + 1, 0);
  offsets_[at] = offset;
  return 0;
}

int PositionalFileSystem::Read(FileHandle handle, char* buffer, size_t count, size_t& got) {
  got = 0;
  if (handle < 0) return EBADF;
  const size_t at = static_cast<size_t>(handle);
  if (offsets_.size() <= at) offsets_.resize(at + 1, 0);
  const int error = host_.ReadAt(handle, offsets_[at], buffer, count, got);
  if (error == 0) offsets_[at] += got;
  return error;
}

int PositionalFileSystem::Write(FileHandle, const char* bytes, size_t count, size_t& written) {
  written = 0;
  if (inRoom_ && count <= roomCapacity_ - roomUsed_) {
    if (count != 0) std::memcpy(room_ + roomUsed_, bytes, count);
    roomUsed_ += count;
    written = count;
    return 0;
  }
  try {
    // The room is too small for this chunk: all of it goes on in memory of its own.
    if (inRoom_) spilled_.assign(room_ != nullptr ? room_ : "", roomUsed_);
    inRoom_ = false;
    spilled_.append(bytes, count);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  written = count;
  return 0;
}

}  // namespace geoshift
