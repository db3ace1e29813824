#include "objects/region_pline.h"

#include "conversion/counted_loop.h"
#include "conversion/field_cutter.h"
#include "conversion/statement_forms.h"
#include "conversion/transform.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "numeric/picture_format.h"

namespace geoshift {

namespace {

constexpr std::string_view kRegionKeyword = "Region ";
constexpr std::string_view kPlineKeyword = "Pline ";
constexpr std::string_view kMultipleKeyword = "Multiple ";
constexpr std::string_view kLonePlineKeyword = "Pline";

// One point line: read, cut into x and y, mapped and written. The statement numbers of a
// region's and a polyline's steps differ only by their offset.
struct PointLineStatements {
  uint16_t read, x, dx, dy, mappedX, mappedY, print;
};
constexpr PointLineStatements kRegionPoint{87, 88, 89, 90, 91, 92, 93};
constexpr PointLineStatements kPlinePoint{115, 116, 117, 118, 119, 120, 121};
// The statement starts of a point line: its seven steps and the loop's step after it (94,
// 122), which raises nothing and so sets no number.
constexpr int kPointLineStarts = 8;

// A point line's values mapped and written, each value rounded straight into its variable
// and checked there. The line's two numbers come from firstValue and secondValue, each
// called at its own step, where its read may raise. Numbers read are finite, and so are the
// transformation's terms: the point's values are sums, differences and products of finite
// doubles, whose one possible failure is the store's overflow.
// kPureShift: the transformation is a pure shift (IsPureShift), whose mapped values are
// the two sums alone.
template <bool kPureShift, typename FirstValue, typename SecondValue>
[[gnu::always_inline]] inline void MapPointLine(ConversionState& state,
                                                const PointLineStatements& n, FirstValue firstValue,
                                                SecondValue secondValue) {
  const TransformParams& t = state.transform;
  SetStatementNumber(n.x);
  StoreFiniteArithmeticTo(state.x, firstValue());
  SetStatementNumber(n.dx);
  StoreFiniteArithmeticTo(state.dx, static_cast<long double>(state.x) - t.oldX);
  SetStatementNumber(n.dy);
  StoreFiniteArithmeticTo(state.dy, secondValue() - t.oldY);
  SetStatementNumber(n.mappedX);
  StoreFiniteArithmeticTo(
      state.mappedX, kPureShift ? ShiftedXValue(t, state.dx) : MappedXValue(t, state.dx, state.dy));
  SetStatementNumber(n.mappedY);
  StoreFiniteArithmeticTo(
      state.mappedY, kPureShift ? ShiftedYValue(t, state.dy) : MappedYValue(t, state.dx, state.dy));
  SetStatementNumber(n.print);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, ItemEnding::kEndLine);
}

// One point line: read, cut into x and y, mapped and written. Inlined into the two point
// loops, so that the statement numbers are constants there and the point, the run's most
// frequent step, is not a call of its own.
template <bool kPureShift>
[[gnu::always_inline]] inline void ConvertPointLine(ConversionState& state,
                                                    const PointLineStatements& n) {
  // The line's eight statement starts (read to print, and the loop's step) in one step.
  // See docs/behaviour.md, "A point line's statement starts are taken together".
  StatementStarts(kPointLineStarts);
  // The line's two numbers straight from the read window where nothing can fail.
  long double x;
  long double y;
  if (TryPointLineValues(state, x, y)) [[likely]] {
    MapPointLine<kPureShift>(
        state, n, [x] { return x; }, [y] { return y; });
    return;
  }
  // Else read and cut by the steps; what the cutter left after the first field is the
  // second.
  SetStatementNumber(n.read);
  ReadInputLine(state, state.lineText);
  MapPointLine<kPureShift>(
      state, n, [&state] { return NextFieldValue(state); },
      [&state] { return RestFieldValue(state); });
}

// The point line's steps for this run's transformation: the test is made outside the steps'
// arithmetic, so each copy of them is as lean as it would be alone.
[[gnu::always_inline]] inline void ConvertPointLineOf(ConversionState& state,
                                                      const PointLineStatements& n) {
  if (state.transform.pureShift) {
    ConvertPointLine<true>(state, n);
  } else {
    ConvertPointLine<false>(state, n);
  }
}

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
    while (points.Running()) {
      ConvertPointLineOf(state, kRegionPoint);
      // Statement 94, started with the line's others.
      points.Step();
    }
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
    while (points.Running()) {
      ConvertPointLineOf(state, kPlinePoint);
      // Statement 122, started with the line's others.
      points.Step();
    }
    Statement(123);
    sections.Step();
  }
}

}  // namespace geoshift
