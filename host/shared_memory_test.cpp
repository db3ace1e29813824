// Shared memory as the forked processes see it: what one writes the other reads, and a
// process waiting on a word wakes when it changes.
#include "host/shared_memory.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/standard_streams.h"
#include "host/subprocess.h"

namespace geoshift {
namespace {

// The word lies in the first page and the text in the second. The pipe carries one byte for each
// stage the child reaches, so the parent never has to guess at timing.
TEST(SharedMapping, AForkedProcessWaitsOnAWordAndWritesWhatItsParentReads) {
  SharedMapping mapping;
  ASSERT_TRUE(mapping.Create(2 * PageBytes()));
  EXPECT_EQ(mapping.size(), 2 * PageBytes());
  EXPECT_EQ(mapping.data()[0], 0);
  auto* word = std::construct_at(reinterpret_cast<std::atomic<uint32_t>*>(mapping.data()), 0u);
  char* text = mapping.data() + PageBytes();
  SubprocessSet set;
  const SubprocessSet::Started started = set.Start(HelperProcessSetup(), 0);
  if (started.inChild) {
    if (!WriteAllTo(started.pipe, "w")) EndProcessNow(1);
    while (word->load() == 0) WaitWhileWordIs(*word, 0);
    std::strcpy(text, "written by the child");
    if (!WriteAllTo(started.pipe, "d")) EndProcessNow(1);
    // The child must end here, or it would return into the test runner as a second copy of it.
    EndProcessNow(0);
  }
  ASSERT_NE(started.process, nullptr);
  Subprocess& child = *started.process;
  char said = 0;
  ASSERT_EQ(child.ReadSome({&said, 1}, ReadWait::kUntilSome).bytes, 1u);
  EXPECT_EQ(said, 'w');
  // The child may not be asleep yet after its 'w'. Storing before waking covers both cases: a late
  // waiter sees 1 and does not sleep, an earlier one is woken.
  word->store(1);
  WakeWordWaiters(*word);
  ASSERT_EQ(child.ReadSome({&said, 1}, ReadWait::kUntilSome).bytes, 1u);
  EXPECT_EQ(said, 'd');
  // The child sends 'd' only after the copy, so the text is complete by now.
  EXPECT_EQ(std::string(text), "written by the child");
  EXPECT_EQ(child.Finish().Status(), 0);
}

TEST(SharedMapping, NothingMappedGivesNoMemory) {
  SharedMapping none;
  EXPECT_FALSE(none.Create(0));
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_EQ(none.size(), 0u);
  SharedMapping moved;
  ASSERT_TRUE(moved.Create(PageBytes()));
  // The source must end up empty, or both destructors would unmap the same region.
  none = std::move(moved);
  EXPECT_NE(none.data(), nullptr);
  EXPECT_EQ(moved.data(), nullptr);
}

}  // namespace
}  // namespace geoshift
