#include "conversion/unmoved_lines.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

// 座標を変換せずに写した行 in code page 932.
const std::string kCopiedUnmoved =
    "\x8d\xc0\x95\x57\x82\xf0\x95\xcf\x8a\xb7\x82\xb9\x82\xb8\x82\xc9\x8e\xca\x82\xb5\x82\xbd"
    "\x8d\x73";

TEST(CountUnmovedLine, CountsTheKindsByTheirFirstWordInAnyLetterCase) {
  struct Case {
    const char* line;
    std::array<int64_t, 6> counts;  // Rect, Roundrect, Multipoint, Collection, Center, Label
  };
  const Case cases[] = {
      {"Rect 1 2 3 4", {1, 0, 0, 0, 0, 0}},
      {"RECT 1 2 3 4", {1, 0, 0, 0, 0, 0}},
      {"roundrect 1 2 3 4", {0, 1, 0, 0, 0, 0}},
      {"Multipoint 2", {0, 0, 1, 0, 0, 0}},
      {"Collection 3", {0, 0, 0, 1, 0, 0}},
      {"    Center 139.5550 35.3250", {0, 0, 0, 0, 1, 0}},
      {"\tcenter 1 2", {0, 0, 0, 0, 1, 0}},
      {"  Label Line Simple 10.0 20.0", {0, 0, 0, 0, 0, 1}},
      {"label line arrow 1 2", {0, 0, 0, 0, 0, 1}},
      {"Rect", {1, 0, 0, 0, 0, 0}},  // alone on its line
      {"Rectangle 1 2", {}},         // a longer word is another word
      {"Rec 1 2", {}},
      {"Pen (1,2,0)", {}},
      {"Labels 1 2", {}},
      {"[Rect 1 2 3 4", {}},  // bytes just outside the letters
      {"@Center 1 2", {}},
      {"\x8a\x99 1 2", {}},
      {"    Justify Center", {}},  // a text's option line, not a centre
      {"", {}},
      {"   ", {}},
      {"139.5 35.3", {}},
  };
  for (const Case& c : cases) {
    UnmovedLines unmoved;
    CountUnmovedLine(unmoved, c.line);
    EXPECT_EQ(unmoved.counts, c.counts) << '"' << c.line << '"';
  }
}

// " (--all-objects / MoveAllObjects=1 で移動)" in code page 932.
const std::string kMovedBy = " (--all-objects / MoveAllObjects=1 \x82\xc5\x88\xda\x93\xae)";

TEST(UnmovedLinesNote, NamesTheMapEachKindCopiedInAFixedOrderAndWhatMovesThem) {
  UnmovedLines unmoved;
  EXPECT_EQ(UnmovedLinesNote(unmoved, "town.mif"), "");
  for (const char* line :
       {"  Center 1 2", "Multipoint 2", "  Label Line Simple 1 2", "Rect 1 2 3 4", "center 3 4"}) {
    CountUnmovedLine(unmoved, line);
  }
  EXPECT_EQ(UnmovedLinesNote(unmoved, "town.mif"), "town.mif: " + kCopiedUnmoved +
                                                       ": Rect 1, Multipoint 1, Center 2, Label 1" +
                                                       kMovedBy + "\n");
  EXPECT_EQ(UnmovedLinesNote(UnmovedLines{{0, 0, 0, 7, 0, 0}}, "../a/b.mif"),
            "../a/b.mif: " + kCopiedUnmoved + ": Collection 7" + kMovedBy + "\n");
  // The name's control bytes are escaped; its code page 932 characters are kept.
  EXPECT_EQ(UnmovedLinesNote(UnmovedLines{{1, 0, 0, 0, 0, 0}}, "\x8a\x99\x7f.mif"),
            "'\x8a\x99'$'\\177''.mif': " + kCopiedUnmoved + ": Rect 1" + kMovedBy + "\n");
}

}  // namespace
}  // namespace geoshift
