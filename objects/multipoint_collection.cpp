#include "objects/multipoint_collection.h"

#include "conversion/counted_loop.h"
#include "conversion/field_cutter.h"
#include "conversion/point_line.h"
#include "conversion/point_list_seam.h"
#include "conversion/statement_forms.h"
#include "core/error_numbers.h"
#include "core/run_state.h"
#include "objects/center_label.h"
#include "objects/line_point_arc.h"
#include "objects/region_pline.h"

namespace geoshift {

namespace {

constexpr std::string_view kMultipointKeyword = "Multipoint ";
constexpr std::string_view kCollectionKeyword = "Collection ";
constexpr std::string_view kRegionKeyword = "Region ";
constexpr std::string_view kPlineKeyword = "Pline ";
constexpr std::string_view kLineKeyword = "Line ";
constexpr std::string_view kMultipointWord = "Multipoint";
constexpr std::string_view kCenterWord = "Center";
constexpr std::string_view kLabelWord = "Label";
// The first words of the objects a collection cannot hold between its parts.
constexpr std::string_view kObjectWords[] = {"Region",    "Pline",      "Line",      "Point",
                                             "Arc",       "Ellipse",    "Text",      "Rect",
                                             "Roundrect", "Multipoint", "Collection"};

// The steps of a keyword line that holds its object's count: the keyword shown, the count
// converted, the line copied unchanged, the counted loop begun.
struct CountLineStatements {
  uint16_t shown, counted, written, loop;
};

// Statement numbers of their own, above those of the driver, the handlers and the cut.
// See docs/behaviour.md, "Multipoint is moved on request".
constexpr CountLineStatements kMultipointLine{360, 361, 362, 363};
constexpr PointLineStatements kMultipointPoint{364, 365, 366, 367, 368, 369, 370};
// See docs/behaviour.md, "Collection is moved on request".
constexpr CountLineStatements kCollectionLine{380, 381, 382, 383};
constexpr uint16_t kPartLineRead = 384;
constexpr uint16_t kPartLineKept = 385;
constexpr uint16_t kPartKeywordCut = 386;
constexpr uint16_t kPartKindTest = 387;
constexpr uint16_t kOtherObjectTest = 388;
constexpr uint16_t kLineBetweenPartsTest = 389;
constexpr uint16_t kLineBetweenPartsCopied = 390;
constexpr uint16_t kCollectionLoopEnd = 391;

// Where a line that begins another object instead of a part is raised.
constexpr LocationCode kNotACollectionPart = MakeLocation(0xE9, 1);

// The keyword line's steps up to its loop, whose statement has started; its count.
int32_t CopyCountLine(ConversionState& state, std::string_view keyword,
                      const CountLineStatements& n) {
  Statement(n.shown);
  ConsoleText(keyword);
  Statement(n.counted);
  const int32_t count = CountValue(state.lineText);
  Statement(n.written);
  FileLine(state.lineCopy);
  Statement(n.loop);
  return count;
}

bool IsObjectWord(std::string_view word) {
  for (const std::string_view object : kObjectWords) {
    if (IsKeywordInAnyCase(word, object)) return true;
  }
  return false;
}

// The part's handler and its count, or false for a line that is no part.
bool ConvertPart(ConversionState& state) {
  if (IsKeywordInAnyCase(state.keyword, kRegionKeyword)) {
    ++state.objectCounts[kRegionCount];
    convertRegion(state);
  } else if (IsKeywordInAnyCase(state.keyword, kPlineKeyword) || IsPlineWithItsCountBelow(state)) {
    ++state.objectCounts[kPlineCount];
    convertPline(state);
  } else if (IsKeywordInAnyCase(state.keyword, kLineKeyword)) {
    ++state.objectCounts[kLineCount];
    convertLine(state);
  } else if (IsKeywordInAnyCase(FirstWordOf(state.lineCopy), kMultipointWord)) {
    ++state.objectCounts[kMultipointCount];
    convertMultipoint(state);
  } else {
    return false;
  }
  return true;
}

// A line before a part: its Center or label line moved, any other line copied.
void ConvertLineBetweenParts(ConversionState& state) {
  const std::string_view word = FirstWordOf(state.lineCopy);
  Statement(kOtherObjectTest);
  if (IsObjectWord(word)) RaiseError(kTypeMismatch, kNotACollectionPart);
  Statement(kLineBetweenPartsTest);
  if (IsKeywordInAnyCase(word, kCenterWord)) return convertCenterLine(state);
  if (IsKeywordInAnyCase(word, kLabelWord)) return convertLabelLine(state);
  Statement(kLineBetweenPartsCopied);
  FileLine(state.lineCopy);
}

}  // namespace

void convertMultipoint(ConversionState& state) {
  state.pointCount = CopyCountLine(state, kMultipointKeyword, kMultipointLine);
  CountedLoop points(state.innerCounter, state.pointCount);
  // Its list is cut by chunks as a region's is: its count stands on the keyword line, above.
  // See docs/behaviour.md, "A large map is converted on every processor".
  ConvertPointList(state, points, kMultipointPoint);
}

void convertCollection(ConversionState& state) {
  state.partCount = CopyCountLine(state, kCollectionKeyword, kCollectionLine);
  CountedLoop parts(state.partCounter, state.partCount);
  while (parts.Running()) {
    for (;;) {
      Statement(kPartLineRead);
      ReadInputLine(state, state.lineText);
      Statement(kPartLineKept);
      state.lineCopy = state.lineText;
      // A part may be indented by tabs as well as blanks, which the cut alone would keep.
      Statement(kPartKeywordCut);
      state.lineText.erase(0, state.lineText.size() - WithoutIndentation(state.lineText).size());
      state.keyword = DATA_KIRIDASHI(state.lineText);
      Statement(kPartKindTest);
      if (ConvertPart(state)) break;
      ConvertLineBetweenParts(state);
    }
    Statement(kCollectionLoopEnd);
    parts.Step();
  }
}

}  // namespace geoshift
