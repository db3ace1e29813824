/*
 * Checks KeyQueue through its public calls alone: the order of codes, the refusal once 255 are
 * waiting, the 8-bit wrap of both indices and Clear.
 */
#include "console/key_queue.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(KeyQueue, HoldsAtMost255CodesInOrder) {
  KeyQueue queue;
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(queue.Append(static_cast<uint8_t>(i + 1)));
  EXPECT_FALSE(queue.Append(0x41));  // the 256th is dropped
  for (int i = 0; i < 255; ++i) ASSERT_EQ(queue.Take(), static_cast<uint8_t>(i + 1));
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(KeyQueue, KeepsWorkingAcrossTheWrapOfItsIndices) {
  KeyQueue queue;
  // Each round moves both indices on by two, so 600 rounds take them 1200 places, past the wrap at
  // 256 four times.
  for (int round = 0; round < 600; ++round) {
    ASSERT_TRUE(queue.Append(static_cast<uint8_t>(round)));
    ASSERT_TRUE(queue.Append(static_cast<uint8_t>(round + 1)));
    ASSERT_EQ(queue.Take(), static_cast<uint8_t>(round));
    ASSERT_EQ(queue.Take(), static_cast<uint8_t>(round + 1));
  }
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(KeyQueue, ClearDropsTypeAhead) {
  KeyQueue queue;
  queue.Append('a');
  queue.Append('b');
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(queue.Append('c'));
  EXPECT_EQ(queue.Take(), 'c');
}

}  // namespace
}  // namespace geoshift
