#include "parallel/shared_chunk_slots.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace geoshift {

SharedChunkSlots& SharedChunkSlots::operator=(SharedChunkSlots&& other) noexcept {
  if (this == &other) return *this;
  memory_ = std::move(other.memory_);
  firstSlot_ = std::exchange(other.firstSlot_, nullptr);
  slots_ = std::exchange(other.slots_, 0);
  slotBytes_ = std::exchange(other.slotBytes_, 0);
  turns_ = std::exchange(other.turns_, nullptr);
  doneBelow_ = std::exchange(other.doneBelow_, 0);
  return *this;
}

bool SharedChunkSlots::Create(size_t slots, size_t slotBytes) {
  *this = SharedChunkSlots();
  const size_t page = PageBytes();
  if (slots == 0 || slots >= kMostChunks || slotBytes == 0) return false;
  // The slots' turns have pages of their own, apart from the bytes the processes write.
  const size_t turnBytes = (slots * sizeof(SlotTurn) + page - 1) / page * page;
  if (slotBytes > (SIZE_MAX - turnBytes) / slots) return false;
  if (!memory_.Create(turnBytes + slots * slotBytes)) return false;
  firstSlot_ = memory_.data() + turnBytes;
  slots_ = slots;
  slotBytes_ = slotBytes;
  turns_ = reinterpret_cast<SlotTurn*>(memory_.data());
  for (size_t i = 0; i < slots; ++i) {
    std::construct_at(&turns_[i].writableFrom, static_cast<uint32_t>(i));
    std::construct_at(&turns_[i].waiting, uint32_t{0});
  }
  return true;
}

char* SharedChunkSlots::Slot(uint64_t chunk) const {
  if (firstSlot_ == nullptr) return nullptr;
  return firstSlot_ + static_cast<size_t>(chunk % slots_) * slotBytes_;
}

// A waiting chunk process notes that it waits and then looks at the slot's turn again; the
// main process stores the turn and then looks whether anyone waits. Both in one total order
// (seq_cst), so either the chunk process sees the new turn or the main process sees it
// waiting and wakes it: no wake is lost, and a slot nobody waits for costs no system call.
// Keeps I1.
void SharedChunkSlots::DoneBelow(uint64_t count) {
  if (turns_ == nullptr) return;
  for (; doneBelow_ < count && doneBelow_ < kMostChunks; ++doneBelow_) {
    SlotTurn& turn = turns_[doneBelow_ % slots_];
    // Every read of the slot for the chunk done with comes before this store.
    turn.writableFrom.store(static_cast<uint32_t>(doneBelow_ + slots_));
    if (turn.waiting.exchange(0) != 0) WakeWordWaiters(turn.writableFrom);
  }
}

// Keeps I1.
void SharedChunkSlots::WaitForTurn(size_t slot, uint32_t wanted) {
  SlotTurn& turn = turns_[slot];
  for (;;) {
    uint32_t from = turn.writableFrom.load();
    if (from >= wanted) return;
    turn.waiting.store(1);
    from = turn.writableFrom.load();
    if (from >= wanted) return;
    // Sleeps only while the turn is still `from`; any return sends it round to look again.
    WaitWhileWordIs(turn.writableFrom, from);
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
  memory_.GiveBack(Slot(chunk), slotBytes_);
}

}  // namespace geoshift
