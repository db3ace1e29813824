/*
 * Checks the text operations mostly through tables: each row holds the arguments and the expected
 * result, and a loop runs the operation under test on it. Cutting is checked on the copying
 * functions and on the view functions alike, so the two forms must agree row by row. Error cases
 * go through RaisedAfresh, which resets the shared run state before the call and hands back the
 * error for its number and, mostly, its location to be compared. The length limit is tested on a
 * fixture that maps a text of maximum length, and its tests use only operations that answer from
 * lengths and positions.
 */
#include "text/text_ops.h"

#include <sys/mman.h>

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "testing/raised_by.h"

namespace geoshift {
namespace {

// RaisedBy from a fresh run state: no case inherits a statement or an active error.
template <typename F>
UnhandledRunError RaisedAfresh(F f) {
  // The run state is shared by the whole process, so it must be replaced before the call;
  // otherwise a second error case would start from what the first one left behind.
  TheRunState() = RunState{};
  return RaisedBy(f);
}

// The texts are C strings, so a row ends at its first zero byte and cannot hold one inside.
struct PartCase {
  const char* text;
  int32_t n;
  const char* left;
  const char* right;
};

TEST(TextParts, LeftAndRightPartsCutAtTheTextsEnds) {
  const PartCase cases[] = {
      {"Region 1", 7, "Region ", "egion 1"},
      {"Region 1", 0, "", ""},
      {"Region 1", 8, "Region 1", "Region 1"},
      {"Region 1", 100, "Region 1", "Region 1"},
      {"", 3, "", ""},
      {"\x95\x5c"
       "x",
       1, "\x95", "x"},  // a lead byte stands alone
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " n=" << c.n);
    EXPECT_EQ(LeftPart(c.text, c.n), c.left);
    EXPECT_EQ(RightPart(c.text, c.n), c.right);
    EXPECT_EQ(LeftPartView(c.text, c.n), c.left);
    EXPECT_EQ(RightPartView(c.text, c.n), c.right);
    // Starts longer than the parts in the table, so bytes left over from the old value would show
    // up in the comparison.
    std::string into = "old bytes, longer than any part";
    AssignLeftPart(into, c.text, c.n);
    EXPECT_EQ(into, c.left);
  }
}

struct SubstringCase {
  const char* text;
  int32_t p;
  int32_t n;
  const char* expected;
};

// A start past the end is an empty result, not an error: for "abc" with p = 4 the zero-based start
// is 3, which equals the size. A count that is too large is cut short, so p = 2, n = 5 gives "bc".
TEST(TextParts, SubstringTakesWhatRemainsFromItsStart) {
  const SubstringCase cases[] = {
      {"abc", 4, 0, ""},  {"abc", 4, 7, ""}, {"abc", 2, 5, "bc"},        {"abc", 1, 3, "abc"},
      {"abc", 3, 1, "c"}, {"abc", 2, 0, ""}, {"abc", 2147483647, 1, ""}, {"", 1, 1, ""},
  };
  for (const SubstringCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " p=" << c.p << " n=" << c.n);
    EXPECT_EQ(Substring(c.text, c.p, c.n), c.expected);
    EXPECT_EQ(SubstringView(c.text, c.p, c.n), c.expected);
  }
}

TEST(TextParts, BadCountsAndStartsRaiseErrorFiveWithTheirLocation) {
  struct Bad {
    const char* what;
    std::function<void()> call;
    LocationCode location;
  };
  // Locations are written as plain numbers, so a changed constant in the implementation fails
  // here: MakeLocation(0x99, 1) must equal 0x9901. The view and assigning forms share the location
  // of the copying form. The last row shows that the start is checked before the empty searched
  // text, which would otherwise give 0.
  const Bad cases[] = {
      {"left -1", [] { LeftPart("Region 1", -1); }, 0x9901},
      {"left view -1", [] { LeftPartView("abc", -1); }, 0x9901},
      {"left into -1",
       [] {
         std::string into;
         AssignLeftPart(into, "abc", -1);
       },
       0x9901},
      {"right 3-4", [] { RightPart("abc", 3 - 4); }, 0x9B01},
      {"right view min", [] { RightPartView("abc", INT32_MIN); }, 0x9B01},
      {"substring from 0", [] { Substring("abc", 0, 1); }, 0x9A01},
      {"substring count -1", [] { Substring("abc", 1, -1); }, 0x9A01},
      {"substring view from -5", [] { SubstringView("abc", -5, 1); }, 0x9A01},
      {"find from 0", [] { FindText("abc", "b", 0); }, 0x9801},
      {"find in empty from 0", [] { FindText("", "", 0); }, 0x9801},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    const UnhandledRunError e = RaisedAfresh(c.call);
    EXPECT_EQ(e.error, kInvalidArgument);
    EXPECT_EQ(e.location, c.location);
  }
}

struct FindCase {
  const char* searched;
  const char* pattern;
  int32_t p;
  int32_t expected;
};

TEST(TextSearch, FindsTheFirstOccurrenceAtOrAfterTheStart) {
  // Positions count from 1 in both directions: "abab", "ab", p = 2 searches from index 1, finds
  // index 2 and returns 3. An empty pattern returns p itself while p lies inside the text, so "ab"
  // gives 2 for p = 2 but 0 for p = 3.
  const FindCase cases[] = {
      {"Pline 3", " ", 1, 6},
      {"Pline", " ", 1, 0},
      {"", " ", 1, 0},
      {"", "", 1, 0},
      {"ab", "", 2, 2},
      {"ab", "", 3, 0},
      {"ab", "abc", 1, 0},
      {"abab", "ab", 2, 3},
      {"abab", "ab", 3, 3},
      {"abab", "ab", 4, 0},
      {"abab", "b", 4, 4},
      {"aaab", "aab", 1, 2},
      {"\x95\x5c\x5c", "\x5c", 1, 2},  // a trail byte matches too
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.searched << "\" \"" << c.pattern << "\" p=" << c.p);
    EXPECT_EQ(FindText(c.searched, c.pattern, c.p), c.expected);
  }
}

// Views instead of C strings, so that a row can carry a zero byte; the sv literals keep the bytes
// after it.
struct CompareCase {
  std::string_view first;
  std::string_view second;
  int expected;
};

TEST(TextCompare, RanksByUnsignedBytesThenLength) {
  using namespace std::literals;
  const CompareCase cases[] = {
      {"Region ", "Region", 1},
      {"Region", "Region ", 2},
      {"Region ", "Region ", 0},
      {"", TextVariable{}, 0},
      {"", "a", 2},
      {"a", "", 1},
      {"\x81", "\x7f", 1},  // 0x81 is above 0x7f, not a negative char
      {"a\0b"sv, "a\0c"sv, 2},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(CompareTexts(c.first, c.second), c.expected)
        << '"' << c.first << "\" vs \"" << c.second << '"';
  }
}

TEST(KeywordInAnyCase, FoldsAsciiLettersOnly) {
  struct Case {
    std::string_view text;
    std::string_view keyword;
    bool same;
  };
  // The bracket and brace rows differ only by 0x20, as upper and lower case letters do, so folding
  // by that bit alone would wrongly match them.
  const Case cases[] = {
      {"Region ", "Region ", true},
      {"REGION ", "Region ", true},
      {"region ", "Region ", true},
      {"rEgIoN ", "Region ", true},
      {"MULTIPLE ", "Multiple ", true},
      {"TEXT", "Text", true},
      {"", "", true},
      {"Region", "Region ", false},  // another length
      {"Region  ", "Region ", false},
      {"Regiom ", "Region ", false},  // the last letter differs
      {"Qegion ", "Region ", false},  // the first byte differs
      {"a[", "a{", false},            // 0x5B and 0x7B are no letters
      {"a@", "a`", false},
      {"s"
       "ext",
       "Text", false},  // a double-byte character whose trail byte is 's'
      {"Tet", "Text", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsKeywordInAnyCase(c.text, c.keyword), c.same)
        << '"' << c.text << "\" vs \"" << c.keyword << '"';
  }
  EXPECT_TRUE(StartsWithKeywordInAnyCase("ANGLE 30", "Angle "));
  // Refused by length, five bytes against six; the next text is long enough but has '3' where the
  // keyword has its blank.
  EXPECT_FALSE(StartsWithKeywordInAnyCase("ANGLE", "Angle "));
  EXPECT_FALSE(StartsWithKeywordInAnyCase("Angle30", "Angle "));
}

TEST(TextIndentation, IsEveryLeadingBlankAndTab) {
  EXPECT_EQ(WithoutIndentation("    0 1 2 3"), "0 1 2 3");
  EXPECT_EQ(WithoutIndentation("  0 1 2 3"), "0 1 2 3");
  EXPECT_EQ(WithoutIndentation("\t \t10 20"), "10 20");
  EXPECT_EQ(WithoutIndentation("10 20 94 23"), "10 20 94 23");
  EXPECT_EQ(WithoutIndentation(" \t "), "");
}

TEST(TextFirstWord, FollowsTheIndentationUpToABlankOrTab) {
  EXPECT_EQ(FirstWordOf("    Center 139.5 35.3"), "Center");
  // The tab ends the word here as a blank does: the nearer of the two wins, and with neither
  // present the rest of the line is the word.
  EXPECT_EQ(FirstWordOf("\tJustify\tCenter"), "Justify");
  EXPECT_EQ(FirstWordOf("Rect"), "Rect");
  EXPECT_EQ(FirstWordOf(" \t "), "");
  EXPECT_EQ(FirstWordOf(""), "");
}

TEST(TextConcat, JoinsLeftThenRight) {
  const TextVariable prefix;  // never assigned
  EXPECT_EQ(ConcatTexts(ConcatTexts(prefix, "data"), ".mif"), "data.mif");
  EXPECT_EQ(ConcatTexts("", ""), "");
  EXPECT_EQ(TextLength(ConcatTexts("data", "_new.mif")), 12u);
}

// A text of the longest length the tool allows, backed by pages that are never touched.
class LongestText : public testing::Test {
 protected:
  void SetUp() override {
    area_ = mmap(nullptr, kMaxTextLength, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
    // A fatal failure in SetUp keeps the test body from running, so no view is built over a failed
    // mapping.
    ASSERT_NE(area_, MAP_FAILED);
  }
  void TearDown() override { munmap(area_, kMaxTextLength); }
  // The view borrows the mapping and is valid only until TearDown unmaps it.
  std::string_view Text() const {
    return std::string_view(static_cast<const char*>(area_), kMaxTextLength);
  }
  void* area_ = nullptr;
};

TEST_F(LongestText, ConcatenationPastTheLimitRaisesErrorFifteen) {
  // The length check comes before any allocation or copying, so 2147483647 + 1 is refused without
  // reading the mapping.
  const UnhandledRunError e = RaisedAfresh([&] { ConcatTexts(Text(), "x"); });
  EXPECT_EQ(e.error, kTextTooLong);
  EXPECT_EQ(e.location, 0xC401);
  const UnhandledRunError f = RaisedAfresh([&] { ConcatTexts("x", Text()); });
  EXPECT_EQ(f.error, kTextTooLong);
}

TEST_F(LongestText, PartsAndSearchReachItsLastByte) {
  EXPECT_EQ(RightPartView(Text(), 1).data(), Text().data() + kMaxTextLength - 1);
  // The start becomes index 2147483646, which leaves one byte of the five asked for.
  EXPECT_EQ(SubstringView(Text(), 2147483647, 5).size(), 1u);
  // The empty pattern is answered with p before the search begins, so this does not scan the text.
  EXPECT_EQ(FindText(Text(), "", 2147483647), 2147483647);
}

}  // namespace
}  // namespace geoshift
