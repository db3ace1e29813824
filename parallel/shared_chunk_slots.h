#ifndef GEOSHIFT_PARALLEL_SHARED_CHUNK_SLOTS_H_
#define GEOSHIFT_PARALLEL_SHARED_CHUNK_SLOTS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "host/shared_memory.h"

namespace geoshift {

// Memory shared by the main process and the chunk processes forked after it is made: a ring
// of slots where each chunk's output is written by its chunk process and handed over from by
// the main process, so that the bytes are neither copied into a pipe nor out of one. Chunk k
// has slot k modulo the slots; the main process tells through a word of each slot, in the
// same memory, which chunk may write the slot next (the slot's turn), and a chunk process
// writes a slot only once the chunk that had it before is done with (I1 of
// chunked_conversion.cpp).
class SharedChunkSlots {
 public:
  SharedChunkSlots() = default;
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

  // In the main process: every chunk below count (below kMostChunks) is done with, and the
  // chunk a ring after each may write its slot. Counts only grow.
  void DoneBelow(uint64_t count);
  // In a chunk process: waits until the chunk's slot may be written, that is until the chunk
  // a ring before it is done with. Returns at once without slots.
  void WaitUntilWritable(uint64_t chunk);
  // In a chunk process: waits until the chunk is done with.
  void WaitUntilDoneWith(uint64_t chunk);
  // Gives the memory of the chunk's slot back to the host, for a slot that no chunk writes
  // again, once its chunk is done with: then the process that unmaps the ring last, which
  // may be the main process on its way to its end, frees little. Its whole pages read as 0
  // afterwards.
  void GiveBack(uint64_t chunk);

 private:
  // What the processes share of each slot, apart from its bytes.
  struct SlotTurn {
    std::atomic<uint32_t> writableFrom;  // the first chunk that may write the slot
    std::atomic<uint32_t> waiting;       // 1 while a chunk process sleeps for it
  };

  // Waits until the slot's turn is at least wanted.
  void WaitForTurn(size_t slot, uint32_t wanted);

  SharedMapping memory_;
  char* firstSlot_ = nullptr;
  size_t slots_ = 0;
  size_t slotBytes_ = 0;
  SlotTurn* turns_ = nullptr;  // at the start of the memory, one for each slot
  uint64_t doneBelow_ = 0;     // in the main process
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_SHARED_CHUNK_SLOTS_H_
