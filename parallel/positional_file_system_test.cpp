// A chunk process's output goes to the room it is given while it fits and on in memory of
// its own after that.
#include "parallel/positional_file_system.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "host/file_system.h"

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

}  // namespace
}  // namespace geoshift
