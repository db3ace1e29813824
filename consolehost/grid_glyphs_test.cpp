#include "consolehost/grid_glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace geoshift {
namespace {

// The glyphs as "U+XXXX@column*cells" items, one string per row.
std::string Show(std::string_view cells) {
  std::string s;
  char item[32];
  for (const GridGlyph& g : GlyphsOfRow(cells)) {
    snprintf(item, sizeof item, "%04X@%d*%d ", static_cast<unsigned>(g.codePoint), g.column,
             g.cells);
    s += item;
  }
  return s;
}

TEST(GlyphsOfRow, DoubleByteCharacterCoversTwoCells) {
  EXPECT_EQ(Show("a\x8d\xc0"
                 "b"),
            "0061@0*1 5EA7@1*2 0062@3*1 ");
}

TEST(GlyphsOfRow, HalfWidthKatakanaCoversOneCell) {
  EXPECT_EQ(Show("\xb6\xdf"), "FF76@0*1 FF9F@1*1 ");
}

TEST(GlyphsOfRow, ControlBytesAreBlanks) {
  EXPECT_EQ(Show(std::string("\x1a\x00\x7f", 3)), "0020@0*1 0020@1*1 0020@2*1 ");
}

TEST(GlyphsOfRow, BytesThatAreNoCharacterKeepTheirCells) {
  // A lead byte before a byte that cannot trail it, a lead byte in the last cell, and
  // bytes code page 932 does not use.
  EXPECT_EQ(Show("\x81 "
                 "\x80\xa0\xfd"
                 "\x8d"),
            "003F@0*1 0020@1*1 003F@2*1 003F@3*1 003F@4*1 003F@5*1 ");
}

}  // namespace
}  // namespace geoshift
