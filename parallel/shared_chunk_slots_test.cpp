// The ring of shared slots: a slot is written again only once the main process is done with
// the chunk it held.
#include "parallel/shared_chunk_slots.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "host/shared_memory.h"
#include "host/standard_streams.h"
#include "host/subprocess.h"

namespace geoshift {
namespace {

TEST(SharedChunkSlots, AChunkProcessWritesASlotAgainOnlyOnceItsChunkIsDoneWith) {
  constexpr int kChunks = 7;
  SharedChunkSlots slots;
  ASSERT_TRUE(slots.Create(2, 16));
  EXPECT_EQ(slots.slotBytes(), 16u);
  EXPECT_EQ(slots.Slot(2), slots.Slot(0));
  EXPECT_NE(slots.Slot(1), slots.Slot(0));
  SubprocessSet set;
  const SubprocessSet::Started started = set.Start(HelperProcessSetup(), 0);
  if (started.inChild) {
    for (int k = 0; k < kChunks; ++k) {
      slots.WaitUntilWritable(static_cast<uint64_t>(k));
      snprintf(slots.Slot(static_cast<uint64_t>(k)), slots.slotBytes(), "chunk %d", k);
      const char written = static_cast<char>(k);
      if (!WriteAllTo(started.pipe, {&written, 1})) EndProcessNow(1);
    }
    // The end of a lane: it waits for its last chunk to be done with.
    slots.WaitUntilDoneWith(kChunks - 1);
    if (!WriteAllTo(started.pipe, "e")) EndProcessNow(1);
    EndProcessNow(0);
  }
  ASSERT_NE(started.process, nullptr);
  Subprocess& child = *started.process;
  for (int k = 0; k < kChunks; ++k) {
    char written = -1;
    ASSERT_EQ(child.ReadSome({&written, 1}, ReadWait::kUntilSome).bytes, 1u);
    EXPECT_EQ(written, k);
    // The child may be a chunk further on, in the other slot, but not two: this one is not
    // done with.
    EXPECT_EQ(std::string(slots.Slot(static_cast<uint64_t>(k))), "chunk " + std::to_string(k));
    slots.DoneBelow(static_cast<uint64_t>(k) + 1);
  }
  char last = 0;
  ASSERT_EQ(child.ReadSome({&last, 1}, ReadWait::kUntilSome).bytes, 1u);
  EXPECT_EQ(last, 'e');
  EXPECT_TRUE(child.ReadSome({&last, 1}, ReadWait::kUntilSome).ended);
  EXPECT_EQ(child.Finish().Status(), 0);
}

// A slot given back reads as 0 in its whole pages; its neighbours and the bits of pages at
// its ends keep their bytes.
TEST(SharedChunkSlots, ASlotGivenBackLosesItsWholePagesOnly) {
  const size_t page = PageBytes();
  const size_t slotBytes = 2 * page + 100;
  SharedChunkSlots slots;
  ASSERT_TRUE(slots.Create(2, slotBytes));
  std::memset(slots.Slot(0), 'x', slotBytes);
  std::memset(slots.Slot(1), 'y', slotBytes);
  slots.GiveBack(1);
  // Slot 1 begins 100 bytes into the ring's third page and ends 200 bytes into its fifth.
  const std::string_view one(slots.Slot(1), slotBytes);
  EXPECT_EQ(one.substr(0, page - 100), std::string(page - 100, 'y'));
  EXPECT_EQ(one.substr(page - 100, page), std::string(page, '\0'));
  EXPECT_EQ(one.substr(2 * page - 100), std::string(200, 'y'));
  EXPECT_EQ(std::string_view(slots.Slot(0), slotBytes), std::string(slotBytes, 'x'));
}

TEST(SharedChunkSlots, WithoutMemoryThereAreNoSlotsAndNoWaits) {
  SharedChunkSlots none;
  EXPECT_FALSE(none.Create(0, 16));
  EXPECT_EQ(none.Slot(0), nullptr);
  EXPECT_EQ(none.slotBytes(), 0u);
  none.DoneBelow(1);
  none.WaitUntilWritable(1000);
}

}  // namespace
}  // namespace geoshift
