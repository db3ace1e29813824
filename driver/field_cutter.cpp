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

// The cutter runs for every field of every coordinate line, so where a text operation
// would copy the rest of the line into a new text (dropping a leading blank, keeping what
// follows the field) the same bytes are removed from s in place instead; the results are
// the same texts the operations give.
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
    result = kBlank;
    Statement(258);
    LeaveRoutine(frame);
    return result;
  }

  Statement(261);
  for (;;) {
    Statement(262);
    // The left part of length 1 of s, compared with a blank (empty s never equals it).
    if (s.empty() || s.front() != ' ') break;
    Statement(263);
    s.erase(0, 1);  // the right part of length TextLength(s) - 1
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
  // The substring from p + 1 of length n - p, assigned over s in place.
  s.assign(s, static_cast<size_t>(p), static_cast<size_t>(n - p));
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
