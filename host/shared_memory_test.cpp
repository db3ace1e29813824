// Shared memory as the forked processes see it: what one writes the other reads, and a
// process waiting on a word wakes when it changes.
#include "host/shared_memory.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/forked_processes.h"
#include "host/standard_streams.h"

namespace geoshift {
namespace {

TEST(SharedMapping, AForkedProcessWaitsOnAWordAndWritesWhatItsParentReads) {
  SharedMapping mapping;
  ASSERT_TRUE(mapping.Create(2 * PageBytes()));
  EXPECT_EQ(mapping.size(), 2 * PageBytes());
  EXPECT_EQ(mapping.data()[0], 0);
  auto* word = std::construct_at(reinterpret_cast<std::atomic<uint32_t>*>(mapping.data()), 0u);
  char* text = mapping.data() + PageBytes();
  const ForkedProcess child = ForkWithPipe();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    if (!WriteAllTo(child.fd, "w")) EndProcessNow(1);
    while (word->load() == 0) WaitWhileWordIs(*word, 0);
    std::strcpy(text, "written by the child");
    if (!WriteAllTo(child.fd, "d")) EndProcessNow(1);
    EndProcessNow(0);
  }
  char said = 0;
  ASSERT_EQ(ReadSomeFrom(child.fd, &said, 1), 1u);
  EXPECT_EQ(said, 'w');
  word->store(1);
  WakeWordWaiters(*word);
  ASSERT_EQ(ReadSomeFrom(child.fd, &said, 1), 1u);
  EXPECT_EQ(said, 'd');
  EXPECT_EQ(std::string(text), "written by the child");
  CloseDescriptor(child.fd);
  ReapProcess(child.pid, false);
}

TEST(SharedMapping, NothingMappedGivesNoMemory) {
  SharedMapping none;
  EXPECT_FALSE(none.Create(0));
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_EQ(none.size(), 0u);
  SharedMapping moved;
  ASSERT_TRUE(moved.Create(PageBytes()));
  none = std::move(moved);
  EXPECT_NE(none.data(), nullptr);
  EXPECT_EQ(moved.data(), nullptr);
}

}  // namespace
}  // namespace geoshift
