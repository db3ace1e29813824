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

constexpr char kBlank = ' ';

}  // namespace

// The cutter runs for every field of every coordinate line. Its steps are the statements
// below, each with its number, but the text operations are done directly on the bytes:
// the comparisons with one blank are byte tests, the leading blanks, one statement loop
// pass each, leave s in one cut at the end of the loop, and the field and the rest are
// cut at the blank found once.
std::string DATA_KIRIDASHI(std::string& s) {
  const RoutineFrame frame = EnterRoutine();
  SetCurrentModule(kModuleName);
  std::string result;

  Statement(251);
  if (s.empty()) {
    Statement(252);
    Statement(253);
    LeaveRoutine(frame);
    return result;
  }

  Statement(256);
  if (s.size() == 1 && s[0] == kBlank) {
    Statement(257);
    result.assign(1, kBlank);
    Statement(258);
    LeaveRoutine(frame);
    return result;
  }

  Statement(261);
  size_t blanks = 0;
  for (;;) {
    Statement(262);
    if (blanks == s.size() || s[blanks] != kBlank) break;
    Statement(263);
    ++blanks;
    Statement(264);
  }
  if (blanks != 0) s.erase(0, blanks);

  Statement(266);
  const size_t blank = s.find(kBlank);
  if (blank == std::string::npos) {
    Statement(267);
    result = s;
    Statement(268);
    LeaveRoutine(frame);
    return result;
  }

  Statement(271);
  NarrowToInt16(static_cast<int32_t>(TextLength(s)));
  Statement(272);
  const int16_t p = NarrowToInt16(static_cast<int32_t>(blank + 1));
  Statement(273);
  AssignLeftPart(result, s, p);  // the field with its blank
  Statement(274);
  s.erase(0, static_cast<size_t>(p));
  Statement(275);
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
