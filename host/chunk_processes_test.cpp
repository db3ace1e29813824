// The host's side of converting chunks in forked processes: a chunk process's output goes to
// the room it is given while it fits and on in memory of its own after that, and a shared
// slot is written again only once its parent is done with the chunk it held.
#include "host/chunk_processes.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "host/standard_streams.h"

namespace geoshift {
namespace {

TEST(PositionalFileSystem, WritesIntoItsRoomWhileTheBytesFitAndOnInMemoryAfter) {
  PositionalFileSystem files(TheFileSystem());
  char room[10];
  struct Step {
    std::string_view bytes;
    std::string_view output;  // everything written since the room was given
    bool inRoom;
  };
  const Step steps[] = {
      {"abcd", "abcd", true},         {"", "abcd", true},
      {"efghij", "abcdefghij", true},  // exactly full
      {"k", "abcdefghijk", false},    {"lm", "abcdefghijklm", false},
  };
  files.WriteInto(room, sizeof room);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.bytes));
    size_t written = 99;
    EXPECT_EQ(files.Write(3, step.bytes.data(), step.bytes.size(), written), 0);
    EXPECT_EQ(written, step.bytes.size());
    EXPECT_EQ(files.Output(), step.output);
    EXPECT_EQ(files.InRoom(), step.inRoom);
    uint64_t size = 0;
    EXPECT_EQ(files.Size(3, size), 0);
    EXPECT_EQ(size, step.output.size());
  }
  EXPECT_EQ(std::string_view(room, sizeof room), "abcdefghij");
  EXPECT_EQ(files.TakeSpilled(), "abcdefghijklm");

  // A new room forgets what was written; without one everything goes to memory at once.
  files.WriteInto(room, sizeof room);
  EXPECT_EQ(files.Output(), "");
  EXPECT_TRUE(files.InRoom());
  files.WriteInto(nullptr, 0);
  size_t written = 0;
  EXPECT_EQ(files.Write(3, "xy", 2, written), 0);
  EXPECT_FALSE(files.InRoom());
  EXPECT_EQ(files.Output(), "xy");
}

TEST(SharedChunkSlots, AChunkProcessWritesASlotAgainOnlyOnceItsChunkIsDoneWith) {
  constexpr int kChunks = 7;
  SharedChunkSlots slots;
  ASSERT_TRUE(slots.Create(2, 16));
  EXPECT_EQ(slots.slotBytes(), 16u);
  EXPECT_EQ(slots.Slot(2), slots.Slot(0));
  EXPECT_NE(slots.Slot(1), slots.Slot(0));
  const ForkedChunkProcess child = ForkChunkProcess();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    for (int k = 0; k < kChunks; ++k) {
      slots.WaitUntilWritable(static_cast<uint64_t>(k));
      snprintf(slots.Slot(static_cast<uint64_t>(k)), slots.slotBytes(), "chunk %d", k);
      const char written = static_cast<char>(k);
      if (!WriteAllTo(child.fd, {&written, 1})) EndProcessNow(1);
    }
    // The end of a lane: it waits for its last chunk to be done with.
    slots.WaitUntilDoneWith(kChunks - 1);
    if (!WriteAllTo(child.fd, "e")) EndProcessNow(1);
    EndProcessNow(0);
  }
  for (int k = 0; k < kChunks; ++k) {
    char written = -1;
    ASSERT_EQ(ReadSomeFrom(child.fd, &written, 1), 1u);
    EXPECT_EQ(written, k);
    // The child may be a chunk further on, in the other slot, but not two: this one is not
    // done with.
    EXPECT_EQ(std::string(slots.Slot(static_cast<uint64_t>(k))), "chunk " + std::to_string(k));
    slots.DoneBelow(static_cast<uint64_t>(k) + 1);
  }
  char last = 0;
  ASSERT_EQ(ReadSomeFrom(child.fd, &last, 1), 1u);
  EXPECT_EQ(last, 'e');
  EXPECT_EQ(ReadSomeFrom(child.fd, &last, 1), 0u);
  CloseDescriptor(child.fd);
  ReapProcess(child.pid, false);
}

// A slot given back reads as 0 in its whole pages; its neighbours and the bits of pages at
// its ends keep their bytes.
TEST(SharedChunkSlots, ASlotGivenBackLosesItsWholePagesOnly) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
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
