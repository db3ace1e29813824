#include "files/line_scan.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

size_t ByteByByte(const std::string& s, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char c = s[from + i];
    if (c == '\0' || c == '\n' || c == '\r' || c == '\x1a') return i;
  }
  return count;
}

TEST(FindLineControl, FindsTheFirstOfTheFourControlBytesOnly) {
  EXPECT_EQ(FindLineControl("", 0), 0u);
  EXPECT_EQ(FindLineControl("abc\ndef", 7), 3u);          // a line feed ends a line
  EXPECT_EQ(FindLineControl("abc\tdef\x0b\x0c", 9), 9u);  // its neighbours are text
  EXPECT_EQ(FindLineControl("0123456789abcdefg\x1a", 18), 17u);
  EXPECT_EQ(FindLineControl("0123456789abcde\r", 16), 15u);
  EXPECT_EQ(FindLineControl("\x8d\xc0\x95\x57\0", 5), 4u);
  EXPECT_EQ(FindLineControl("ab\rcd", 2), 2u);  // never looks past count
}

TEST(FindLineControl, AgreesWithAByteByByteScanAtEveryOffsetAndLength) {
  std::mt19937 random(7);
  // Mostly ordinary bytes, with control bytes now and then, at every alignment.
  std::string data(4096, 'x');
  for (char& c : data) {
    const unsigned r = random() % 64;
    c = r == 0   ? '\0'
        : r == 1 ? '\r'
        : r == 2 ? '\x1a'
        : r == 3 ? '\n'
                 : static_cast<char>(0x20 + random() % 0xE0);
  }
  for (size_t from = 0; from < 40; ++from) {
    for (size_t count = 0; from + count <= data.size(); count += 1 + count / 8) {
      ASSERT_EQ(FindLineControl(data.data() + from, count), ByteByByte(data, from, count))
          << "from " << from << " count " << count;
    }
  }
}

// Every byte value, low ones dense: the scan looks closer at every byte up to 0x1A, and only
// four of those may stop it, however many others share a block with them.
TEST(FindLineControl, StopsOnlyAtTheFourAmongEveryLowByte) {
  std::mt19937 random(11);
  for (const unsigned lowShare : {2u, 8u, 64u}) {
    std::string data(2048, 'x');
    for (char& c : data) {
      c = static_cast<char>(random() % lowShare == 0 ? random() % 0x1B : random() % 0x100);
    }
    for (size_t from = 0; from < 64; ++from) {
      for (size_t count = 0; from + count <= data.size(); count += 1 + count / 4) {
        ASSERT_EQ(FindLineControl(data.data() + from, count), ByteByByte(data, from, count))
            << "share " << lowShare << " from " << from << " count " << count;
      }
    }
  }
}

}  // namespace
}  // namespace geoshift
