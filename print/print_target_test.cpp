#include "print/print_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace geoshift {
namespace {

// The column rule applied to every byte, as the print describes it: the independent
// statement AdvanceColumn must agree with, whatever part of an item it skips.
uint16_t WalkEveryByte(uint16_t column, const std::string& bytes) {
  for (char c : bytes) {
    if (c == '\t') {
      column = static_cast<uint16_t>((column / 8 + 1) * 8);
    } else if (c == '\r') {
      column = 0;
    } else if (c != '\n') {
      column = static_cast<uint16_t>(column + 1);
    }
  }
  return column;
}

TEST(AdvanceColumn, FollowsEachByteOfTheRule) {
  const struct {
    uint16_t column;
    std::string bytes;
    uint16_t after;
  } cases[] = {
      {0, "", 0},
      {5, "", 5},
      {0, "abc", 3},
      {3, "\t", 8},
      {8, "\t", 16},
      {7, "\x82\xa0", 9},  // a double-byte character counts two
      {40, "\n", 40},      // LF leaves the column
      {40, "ab\r", 0},
      {40, "ab\rxy", 2},
      {40, "line\r\n", 0},     // a line handed over with its CR LF
      {9, "a\rb\tc\r\nd", 1},  // only the bytes after the last CR count
      {65535, "a", 0},         // the 16-bit count wraps
      {65534, "\r\n\t", 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdvanceColumn(c.column, c.bytes.data(), c.bytes.size()), c.after)
        << c.column << " " << testing::PrintToString(c.bytes);
  }
}

// Seeded items of the bytes that move the column, with CRs anywhere or nowhere, from start
// columns up to the wrap: the same column as the walk over every byte.
TEST(AdvanceColumn, AgreesWithTheWalkOverEveryByte) {
  std::mt19937 random(23);
  const char kBytes[] = {'\t', '\r', '\n', 'a', ' ', '\x82'};
  for (int i = 0; i < 20000; ++i) {
    std::string bytes(random() % 40, 'x');
    const bool withoutCr = random() % 3 == 0;
    for (char& c : bytes) {
      c = kBytes[random() % std::size(kBytes)];
      if (withoutCr && c == '\r') c = 'b';
    }
    if (random() % 2 == 0) bytes += "\r\n";
    const uint16_t column =
        static_cast<uint16_t>(random() % 3 == 0 ? 65535 - random() % 50 : random() % 200);
    ASSERT_EQ(AdvanceColumn(column, bytes.data(), bytes.size()), WalkEveryByte(column, bytes))
        << column << " " << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace geoshift
