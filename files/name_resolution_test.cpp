#include "files/name_resolution.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

struct NameCase {
  const char* typed;
  uint16_t error;
  const char* resolved;  // when error is 0
  bool hasDrive;
};

TEST(ResolveFileName, ChecksDevicesDrivesAndWildcards) {
  const NameCase cases[] = {
      {"town.mif", 0, "town.mif", false},
      {"maps\\town.mif", 0, "maps\\town.mif", false},
      {"", 55, "", false},
      {"*.mif", 55, "", false},
      {"town?.mif", 55, "", false},
      {"2:town.mif", 0, "C:town.mif", true},
      {"0:x", 0, "A:x", true},
      {"025:x", 0, "Z:x", true},
      {"26:town.mif", 5, "", false},
      {"99999999999999999999:x", 5, "", false},
      {"c:\\town.mif", 0, "c:\\town.mif", true},
      {":town.mif", 5, "", false},
      {"ab:town.mif", 5, "", false},
      {"maps/a:b", 5, "", false},
      {"2a:town.mif", 0, "2a:town.mif", false},  // a digit, then no digit: no drive
      {"22a:x", 5, "", false},
      {"2:*.mif", 55, "", false},  // the drive is resolved before wildcards are looked for
      {"KYBD:", 55, "", false},
      {"scrn:", 55, "", false},
      {"Lpt0:", 55, "", false},
      {"COM4:", 55, "", false},
      {"LPT1:(9600)", 55, "", false},
      {"COM1:town", 5, "", false},  // no options: an ordinary name with a bad drive part
      {"LPT0:(x)", 5, "", false},   // LPT0 takes no options
      {"COM5:", 5, "", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const ResolvedName r = ResolveFileName(c.typed);
    EXPECT_EQ(r.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(r.name, c.resolved);
      EXPECT_EQ(r.hasDrive, c.hasDrive);
    }
  }
}

TEST(ResolveFileName, KeepsDoubleByteNamesWhole) {
  // 表 ends in 0x5C, the byte of a backslash; ア (0x83 0x41) ends in a letter.
  const ResolvedName r = ResolveFileName("\x95\x5c.mif");
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.name, "\x95\x5c.mif");
  EXPECT_EQ(ResolveFileName("\x83\x41:x").error, 5);
}

}  // namespace
}  // namespace geoshift
