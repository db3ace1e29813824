#ifndef GEOSHIFT_HOST_SHARED_MEMORY_H_
#define GEOSHIFT_HOST_SHARED_MEMORY_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace geoshift {

// Memory that a process shares with the processes it forks after making it, and the waits
// on a word in it: the operating system's part of handing bytes between processes without
// a pipe.

// An anonymous shared mapping, taken from memory only where it is written, so that a
// generous one costs no more than the bytes that pass through it. Unmapped when destroyed;
// a forked process keeps its own view until it ends.
class SharedMapping {
 public:
  SharedMapping() = default;
  ~SharedMapping();
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;
  SharedMapping(SharedMapping&& other) noexcept;
  SharedMapping& operator=(SharedMapping&& other) noexcept;

  // bytes of fresh memory, reading as 0; false (and none) when the host refused it.
  bool Create(size_t bytes);
  char* data() const { return memory_; }
  size_t size() const { return bytes_; }

  // Gives the memory of the whole pages within [from, from + bytes) back to the host, so
  // that they cost nothing until written again; they read as 0 afterwards. The bits of pages
  // at the stretch's ends keep their bytes.
  void GiveBack(char* from, size_t bytes);

 private:
  void Unmap();

  char* memory_ = nullptr;
  size_t bytes_ = 0;
};

// Counters shared by a process and the processes it forks afterwards, for a task to tell
// how far it has got.
class SharedCounters {
 public:
  explicit SharedCounters(size_t count);
  // Null past the end, or when the shared memory could not be had.
  std::atomic<uint64_t>* At(size_t index) const;

 private:
  SharedMapping memory_;
  size_t count_ = 0;
};

// The size of a page of memory, the unit in which it is shared and given back.
size_t PageBytes();

// A word in shared memory that processes wait on. WaitWhileWordIs sleeps while the word
// holds value, and may return early (a signal, a spurious wake): the caller looks again.
// WakeWordWaiters wakes every process sleeping on the word.
void WaitWhileWordIs(std::atomic<uint32_t>& word, uint32_t value);
void WakeWordWaiters(std::atomic<uint32_t>& word);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_SHARED_MEMORY_H_
