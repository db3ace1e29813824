/*
 * Maps anonymous shared memory, lets forked processes count in it, and puts them to sleep on a
 * word in it until another process changes that word. A mapping has one owner at a time: Create, a
 * move and the destructor go through Unmap, so an old region is released before its pointer is
 * replaced. The mapping must exist before the fork, since it has no name by which a running
 * process could find it. The counters sit on top of such a mapping.
 */
#include "host/shared_memory.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

namespace geoshift {

// The kernel waits on the word's own 32 bits.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

SharedMapping::~SharedMapping() { Unmap(); }

// The member defaults are set first, so the assignment's Unmap finds nothing to release.
SharedMapping::SharedMapping(SharedMapping&& other) noexcept { *this = std::move(other); }

SharedMapping& SharedMapping::operator=(SharedMapping&& other) noexcept {
  if (this == &other) return *this;
  Unmap();
  memory_ = std::exchange(other.memory_, nullptr);
  bytes_ = std::exchange(other.bytes_, 0);
  return *this;
}

void SharedMapping::Unmap() {
  if (memory_ != nullptr) munmap(memory_, bytes_);
  memory_ = nullptr;
  bytes_ = 0;
}

bool SharedMapping::Create(size_t bytes) {
  Unmap();
  if (bytes == 0) return false;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return false;
  memory_ = static_cast<char*>(memory);
  bytes_ = bytes;
  return true;
}

void SharedMapping::GiveBack(char* from, size_t bytes) {
  if (memory_ == nullptr) return;
  // Only whole pages can be given back.
  const auto page = static_cast<uintptr_t>(PageBytes());
  const auto start = reinterpret_cast<uintptr_t>(from);
  // The start rounds up and the end down. With 4096-byte pages, 10000 bytes from offset 100 give
  // 4096 and 8192, so one page goes; 200 bytes from there give 4096 and 0, and nothing is done.
  const uintptr_t first = (start + page - 1) / page * page;
  const uintptr_t end = (start + bytes) / page * page;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_REMOVE);
}

SharedCounters::SharedCounters(size_t count) {
  // Leaving here keeps count_ at 0, so At returns null for every index.
  if (count == 0 || !memory_.Create(count * sizeof(std::atomic<uint64_t>))) return;
  count_ = count;
  auto* counters = reinterpret_cast<std::atomic<uint64_t>*>(memory_.data());
  for (size_t i = 0; i < count; ++i) std::construct_at(&counters[i], uint64_t{0});
}

std::atomic<uint64_t>* SharedCounters::At(size_t index) const {
  if (index >= count_) return nullptr;
  return &reinterpret_cast<std::atomic<uint64_t>*>(memory_.data())[index];
}

size_t PageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void WaitWhileWordIs(std::atomic<uint32_t>& word, uint32_t value) {
  // Sleeps only while the word still holds value: a store meanwhile ends it at once. EINTR
  // and EAGAIN are returns like any other.
  syscall(SYS_futex, &word, FUTEX_WAIT, value, nullptr, nullptr, 0);
}

void WakeWordWaiters(std::atomic<uint32_t>& word) {
  // Without the private flag the kernel matches waiters by the shared memory itself, which reaches
  // those in other processes.
  syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace geoshift
