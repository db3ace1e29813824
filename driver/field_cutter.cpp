#include "driver/field_cutter.h"

#include <cmath>

#include "driver/driver_state.h"
#include "run/error_numbers.h"
#include "run/run_control.h"
#include "run/run_state.h"
#include "text/int_conversions.h"
#include "text/text_ops.h"

namespace geoshift {

// A count beyond the 32-bit range.
constexpr LocationCode kCountOutOfRange = MakeLocation(0xE6, 1);

namespace {

constexpr std::string_view kBlank = " ";

}  // namespace

// The cutter runs for every field of every coordinate line, so the parts that stay in s
// (the text after a leading blank, the text after the field) are taken as views of s and
// assigned back over it in place, with the checks of the text operations but no new text.
std::string DATA_KIRIDASHI(std::string& s) {
  const RoutineFrame frame = EnterRoutine();
  SetCurrentModule(kModuleName);
  std::string result;

  Statement(251);
  if (TextLength(s) == 0) {
    Statement(252);
    result.clear();
    Statement(253);
    LeaveRoutine(frame);
    return result;
  }

  Statement(256);
  if (CompareTexts(s, kBlank) == 0) {
    Statement(257);
    result = std::string(kBlank);
    Statement(258);
    LeaveRoutine(frame);
    return result;
  }

  Statement(261);
  for (;;) {
    Statement(262);
    if (CompareTexts(LeftPartView(s, 1), kBlank) != 0) break;
    Statement(263);
    s.assign(RightPartView(s, static_cast<int32_t>(TextLength(s)) - 1));
    Statement(264);
  }

  Statement(266);
  if (FindText(s, kBlank, 1) == 0) {
    Statement(267);
    result = s;
    Statement(268);
    LeaveRoutine(frame);
    return result;
  }

  Statement(271);
  const int16_t n = NarrowToInt16(static_cast<int32_t>(TextLength(s)));
  Statement(272);
  const int16_t p = NarrowToInt16(FindText(s, kBlank, 1));
  Statement(273);
  std::string field = LeftPart(s, p);
  Statement(274);
  s.assign(SubstringView(s, p + 1, n - p));
  Statement(275);
  result = std::move(field);
  Statement(277);
  LeaveRoutine(frame);
  return result;
}

int32_t toCount(long double x) {
  // Halves go to the even neighbour: nearbyint rounds in the working mode, which is to
  // nearest with ties to even, and raises no inexact flag.
  const long double rounded = std::nearbyint(x);
  if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) {
    RaiseError(kOverflow, kCountOutOfRange);
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace geoshift
