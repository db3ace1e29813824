#include "conversion/field_cutter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "conversion/driver_state.h"
#include "core/error_numbers.h"
#include "core/run_state.h"
#include "text/int_conversions.h"
#include "text/text_ops.h"

namespace geoshift {

// A count beyond the 32-bit range.
constexpr LocationCode kCountOutOfRange = MakeLocation(0xE6, 1);

namespace {

using field_cutter_detail::FirstSixteenBytes;
using field_cutter_detail::kBlank;
using field_cutter_detail::kBlock;

constexpr std::string_view kOneBlank = " ";

// Copies n bytes from src to dst, which may overlap. The fields and rests of coordinate
// lines are mostly 8 to 16 bytes: those go as two words that may overlap each other, both
// loaded before either is stored, so an overlap of src and dst is harmless too; other
// lengths go through memmove.
inline void MoveBytes(char* dst, const char* src, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + n - 8, 8);
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + n - 8, &tail, 8);
    return;
  }
  std::memmove(dst, src, n);
}

// Keeps s from byte start on: the rest after the cut, or s without its leading blanks. A
// move within the buffer and a shortening, which neither allocates nor goes through the
// library's general erase.
inline void KeepFrom(TextVariable& s, size_t start) {
  if (start == 0) return;
  const size_t kept = s.size() - start;
  MoveBytes(s.data(), s.data() + start, kept);
  s.erase(kept);
}

// Where the cutter puts the field it returns, one of the four results a cut can have: the
// empty text, one blank, the whole of what is left in s, or the left part of s cut off at
// its blank. The field as a text of its own; the left part is made as the text operation
// makes it, with its errors.
struct FieldAsText {
  std::string field;

  void Empty() { field.clear(); }
  void OneBlank() { field.assign(1, kBlank); }
  void Whole(const TextVariable& s) { field = s; }
  void LeftPart(std::string_view text, int32_t n) { AssignLeftPart(field, text, n); }
};

// The field as a view; a part is copied into the room. The cutter asks for a left part of
// 0 to 32767 bytes (the blank's position, narrowed to 16 bits), which always fits the room
// and is never negative, the one error of the text operation.
struct FieldAsView {
  CutFieldRoom& room;
  std::string_view field;

  void Empty() { field = {}; }
  void OneBlank() { field = kOneBlank; }
  void Whole(const TextVariable& s) { field = s; }
  void LeftPart(std::string_view text, int32_t n) {
    const std::string_view part = text.substr(0, static_cast<size_t>(n));
    MoveBytes(room.bytes, part.data(), part.size());
    field = std::string_view(room.bytes, part.size());
  }
};

// The cut statement by statement. The cutter runs for every field of every coordinate line:
// its steps are the statements below, each with its number, but their tests are answered
// by the scan of s made before them (no statement changes s before the cut moves it), the
// leading blanks (one statement loop pass each) are only counted, and s is moved once,
// past the blanks and the field together, so that what the separate steps would leave in s
// is what it holds at the end.
template <typename Result>
void CutStatementByStatement(TextVariable& s, const LeadingField& scan, Result& result) {
  using Way = LeadingField::Way;
  const RoutineFrame frame = EnterRoutine();
  SetCurrentModule(kModuleName);
  std::string_view text = s;

  Statement(251);
  if (scan.way == Way::kEmptyText) {
    Statement(252);
    result.Empty();
    Statement(253);
    LeaveRoutine(frame);
    return;
  }

  Statement(256);
  if (scan.way == Way::kOneBlank) {
    Statement(257);
    result.OneBlank();
    Statement(258);
    LeaveRoutine(frame);
    return;
  }

  Statement(261);
  size_t start = 0;  // the leading blanks the loop has dropped
  for (;;) {
    Statement(262);
    if (start == scan.leadingBlanks) break;
    Statement(263);
    ++start;
    Statement(264);
  }

  Statement(266);
  if (scan.way == Way::kLastField) {
    Statement(267);
    KeepFrom(s, start);
    result.Whole(s);
    Statement(268);
    LeaveRoutine(frame);
    return;
  }

  // The length and the blank's position as the steps see them, after the leading blanks.
  const size_t length = text.size() - start;
  const size_t blankPosition = scan.fieldEnd - start;
  Statement(271);
  if (length > kLongestCutText) [[unlikely]] {
    // The error leaves s as the loop left it, without its leading blanks.
    KeepFrom(s, start);
    text = s;
    start = 0;
    NarrowToInt16(static_cast<int32_t>(length));
  }
  Statement(272);
  int32_t p = static_cast<int32_t>(blankPosition);
  if (p > static_cast<int32_t>(kLongestCutText)) [[unlikely]]
    p = NarrowToInt16(p);
  Statement(273);
  result.LeftPart(text.substr(start), p);  // the field with its blank
  Statement(274);
  KeepFrom(s, start + static_cast<size_t>(p));
  Statement(275);
  Statement(277);
  LeaveRoutine(frame);
}

// The cut whose statements start in one step (LeadingField::StartsInOneStep), called from
// the program's own module: the field is the bytes up to and including the first blank,
// copied into room, and s keeps what follows it, as the statements leave them.
std::string_view CutInOneStep(TextVariable& s, const LeadingField& scan, CutFieldRoom& room) {
  // Called from the program's own module, as every cut of the conversion is, the routine
  // leaves the module as it is (nothing the statement starts run changes it, and a module
  // of the same name is not changed, whatever its address): entering and leaving keep and
  // give back only the caller's statement number.
  const uint16_t callerStatement = TheRunState().statementNumber;
  // The cut's eleven statements, none of which can raise here, start in one step: 251 (not
  // empty), 256 (not one blank), 261, 262 (no leading blank), 266 (a blank), 271 and 272
  // (the length and the blank's position fit 16 bits), 273 (the field), 274 (the rest), 275
  // and 277. See docs/behaviour.md, "A cut's statement starts are taken together".
  StatementStarts(scan.StatementStarts());
  const char* const bytes = s.data();
  const size_t p = scan.fieldEnd;
  // The field is stored as the block it was found in, so that the number read after the cut
  // loads its words from one store; a field longer than the block is copied.
  if (p <= kBlock) [[likely]] {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room.bytes), FirstSixteenBytes(bytes, s.size()));
  } else {
    MoveBytes(room.bytes, bytes, p);
  }
  KeepFrom(s, p);
  SetStatementNumber(callerStatement);
  return std::string_view(room.bytes, p);
}

// The general cut into the room, kept out of line: DATA_KIRIDASHI below is flattened.
[[gnu::noinline]] std::string_view CutIntoRoom(TextVariable& s, const LeadingField& scan,
                                               CutFieldRoom& room) {
  FieldAsView result{room, {}};
  CutStatementByStatement(s, scan, result);
  return result.field;
}

}  // namespace

std::string DATA_KIRIDASHI(TextVariable& s) {
  FieldAsText result;
  CutStatementByStatement(s, ScanLeadingField(s), result);
  return std::move(result.field);
}

// Flattened, so that the scan and the one-step cut are taken in line; the cut statement by
// statement stays out of line.
[[gnu::flatten]] std::string_view DATA_KIRIDASHI(TextVariable& s, CutFieldRoom& room) {
  const LeadingField scan = ScanLeadingField(s);
  if (CutsInOneStep(scan)) [[likely]]
    return CutInOneStep(s, scan, room);
  return CutIntoRoom(s, scan, room);
}

LeadingField ScanLeadingFieldInGeneral(std::string_view text) {
  using Way = LeadingField::Way;
  LeadingField field;
  field.textSize = text.size();
  if (text.empty()) return field;
  if (text == kOneBlank) {
    field.way = Way::kOneBlank;
    field.fieldEnd = 1;
    return field;
  }
  // Plain loops: the indentation and the first word of a line are short, and the line
  // after the word is never looked at.
  size_t start = 0;
  while (start < text.size() && text[start] == kBlank) ++start;
  field.leadingBlanks = start;
  size_t blank = start;
  while (blank < text.size() && text[blank] != kBlank) ++blank;
  if (blank == text.size()) {
    field.way = Way::kLastField;
    field.fieldEnd = text.size();
  } else {
    field.way = Way::kCutOff;
    field.fieldEnd = blank + 1;
  }
  return field;
}

CutPreview PreviewCut(std::string_view text) {
  const LeadingField scan = ScanLeadingField(text);
  return {scan.FieldOf(text), scan.StatementStarts()};
}

int32_t toCount(long double x) {
  // A count is nearly always written as a whole number: one that converts to itself needs
  // no rounding (and raises no flag), which spares the library's rounding its mode save.
  if (x >= -2147483648.0L && x <= 2147483647.0L) {
    const int32_t whole = static_cast<int32_t>(x);
    if (static_cast<long double>(whole) == x) return whole;
  }
  // Halves go to the even neighbour: nearbyint rounds in the working mode, which is to
  // nearest with ties to even, and raises no inexact flag.
  const long double rounded = std::nearbyint(x);
  if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) {
    RaiseError(kOverflow, kCountOutOfRange);
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace geoshift
