#include "objects/region_pline.h"

#include "conversion/counted_loop.h"
#include "conversion/field_cutter.h"
#include "conversion/point_line.h"
#include "conversion/point_list_seam.h"
#include "conversion/statement_forms.h"
#include "core/run_state.h"

namespace geoshift {

namespace {

constexpr std::string_view kRegionKeyword = "Region ";
constexpr std::string_view kPlineKeyword = "Pline ";
constexpr std::string_view kMultipleKeyword = "Multiple ";
constexpr std::string_view kLonePlineKeyword = "Pline";

// The statement numbers of a region's and a polyline's point lines.
constexpr PointLineStatements kRegionPoint{87, 88, 89, 90, 91, 92, 93};
constexpr PointLineStatements kPlinePoint{115, 116, 117, 118, 119, 120, 121};

}  // namespace

void convertRegion(ConversionState& state) {
  Statement(79);
  ConsoleText(kRegionKeyword);
  Statement(80);
  state.polygonCount = CountValue(state.lineText);
  Statement(81);
  FileLine(state.lineCopy);
  Statement(82);
  CountedLoop polygons(state.outerCounter, state.polygonCount);
  while (polygons.Running()) {
    Statement(83);
    ReadInputLine(state, state.lineText);
    Statement(84);
    state.pointCount = CountValue(state.lineText);
    Statement(85);
    FileLine(state.lineText);
    Statement(86);
    CountedLoop points(state.innerCounter, state.pointCount);
    // Statement 94, each pass's step, is started with the point line's others.
    ConvertPointList(state, points, kRegionPoint);
    Statement(95);
    polygons.Step();
  }
}

bool IsPlineWithItsCountBelow(const ConversionState& state) {
  // Cut from a line that is Pline alone, the keyword is the whole word (a blank after it
  // gives "Pline ", which the data loop matches as ever).
  return IsKeywordInAnyCase(state.keyword, kLonePlineKeyword);
}

void convertPline(ConversionState& state) {
  // Pline alone: one section whose count line follows, read as a section's count line.
  // See docs/behaviour.md, "Pline with its count on the next line".
  const bool countBelow = IsLoneKeywordInAnyCase(state.lineCopy, kLonePlineKeyword);
  Statement(98);
  ConsoleText(kPlineKeyword);
  Statement(99);
  FileLine(state.lineCopy);
  if (countBelow) {
    Statement(106);
    state.sectionCount = 1;
  } else {
    Statement(100);
    state.keyword = DATA_KIRIDASHI(state.lineText);
    Statement(101);
    if (IsKeywordInAnyCase(state.keyword, kMultipleKeyword)) {
      Statement(102);
      state.sectionCount = CountValue(state.lineText);
      Statement(103);
      ConsoleText(kMultipleKeyword);
    } else {
      Statement(104);
      Statement(105);
      state.pointCount = CountValue(state.keyword);
      Statement(106);
      state.sectionCount = 1;
    }
  }
  Statement(107);
  Statement(108);
  CountedLoop sections(state.outerCounter, state.sectionCount);
  while (sections.Running()) {
    Statement(109);
    if (countBelow || IsKeywordInAnyCase(state.keyword, kMultipleKeyword)) {
      Statement(110);
      ReadInputLine(state, state.lineText);
      Statement(111);
      FileLine(state.lineText);
      Statement(112);
      state.pointCount = CountValue(state.lineText);
    }
    Statement(113);
    Statement(114);
    CountedLoop points(state.innerCounter, state.pointCount);
    // Statement 122, each pass's step, is started with the point line's others.
    ConvertPointList(state, points, kPlinePoint);
    Statement(123);
    sections.Step();
  }
}

}  // namespace geoshift
