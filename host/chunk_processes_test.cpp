// The host's side of converting chunks in forked processes: a chunk process's output goes to
// the room it is given while it fits and on in memory of its own after that, and a shared
// slot is written again only once its parent is done with the chunk it held.
#include "host/chunk_processes.h"

#include <cstdio>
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
  char more = 0;
  EXPECT_EQ(ReadSomeFrom(child.fd, &more, 1), 0u);
  CloseDescriptor(child.fd);
  ReapProcess(child.pid, false);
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
