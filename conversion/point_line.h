#ifndef GEOSHIFT_CONVERSION_POINT_LINE_H_
#define GEOSHIFT_CONVERSION_POINT_LINE_H_

#include <cstdint>

#include "conversion/driver_state.h"
#include "conversion/statement_forms.h"
#include "conversion/transform.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "numeric/picture_format.h"

namespace geoshift {

// The point of a line, x then y, mapped and written in coordPicture: the point lines of
// regions, polylines and multipoints, and the one point of a Center or label line. Inline,
// so that the statement numbers are constants where it is used and the point, the run's
// most frequent step, is not a call of its own.

// A point's steps: its line read, x and y cut, mapped and written. The handlers' steps
// differ only by their numbers.
struct PointLineStatements {
  uint16_t read, x, dx, dy, mappedX, mappedY, print;
};
// The statement starts of a point line: its seven steps and the loop's step after it, which
// raises nothing and so sets no number.
inline constexpr int kPointLineStarts = 8;
// The starts of a point on a line already read: its six steps from x to the print.
inline constexpr int kPointStarts = 6;

// A point's values mapped and written, each value rounded straight into its variable and
// checked there. The two numbers come from firstValue and secondValue, each called at its
// own step, where its read may raise. Numbers read are finite, and so are the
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
  const long double y = secondValue();
  StoreFiniteArithmeticTo(state.dy, y - t.oldY);
  TakeReadPair(state.x, static_cast<double>(y));
  SetStatementNumber(n.mappedX);
  StoreFiniteArithmeticTo(
      state.mappedX, kPureShift ? ShiftedXValue(t, state.dx) : MappedXValue(t, state.dx, state.dy));
  SetStatementNumber(n.mappedY);
  StoreFiniteArithmeticTo(
      state.mappedY, kPureShift ? ShiftedYValue(t, state.dy) : MappedYValue(t, state.dx, state.dy));
  SetStatementNumber(n.print);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, ItemEnding::kEndLine);
}

// One point line: read, cut into x and y, mapped and written.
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

// The point of a line already read, whose fields before it have been cut: x is its next
// field, y what the cutter leaves after it. Its six steps start in one step, as a point
// line's do; n.read is not used.
inline void ConvertPointOfLine(ConversionState& state, const PointLineStatements& n) {
  StatementStarts(kPointStarts);
  MapPointLine<false>(
      state, n, [&state] { return NextFieldValue(state); },
      [&state] { return RestFieldValue(state); });
}

// A point line converted only when it is plain (TryPlainPointLineValues), with the steps
// numbered n; false, with nothing written, for any other line. For runs of point lines
// converted apart from their list (parallel/), whose end they do not know: the first line
// that is not plain ends the run, and nothing before the mapping can raise. A point line
// converts the same way wherever it stands in its list: the same steps, the same output
// line for the same input line.
inline bool ConvertPlainPointLine(ConversionState& state, const PointLineStatements& n) {
  StatementStarts(kPointLineStarts);
  long double x;
  long double y;
  if (!TryPointLineValues(state, x, y) && !TryPlainPointLineValues(state, x, y)) return false;
  const auto first = [x] { return x; };
  const auto second = [y] { return y; };
  if (state.transform.pureShift) {
    MapPointLine<true>(state, n, first, second);
  } else {
    MapPointLine<false>(state, n, first, second);
  }
  return true;
}

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_POINT_LINE_H_
