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

constexpr char kBlank = ' ';
constexpr std::string_view kOneBlank = " ";

// The first blank of text at or after start, or null: the library's search for one byte
// without the position arithmetic of the general find around it.
inline const char* FindBlank(std::string_view text, size_t start) {
  if (start == text.size()) return nullptr;
  return static_cast<const char*>(std::memchr(text.data() + start, kBlank, text.size() - start));
}

// The first 16 bytes of a text of at least 8 as one block, zeros past its end, read from
// the text itself and never past its end: a text of 8 to 15 bytes is taken as two words
// that overlap, the second shifted down past the bytes the first holds.
inline __m128i FirstSixteenBytes(const char* bytes, size_t size) {
  constexpr size_t kWord = 8;
  if (size >= 2 * kWord) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  uint64_t head;
  uint64_t tail;
  std::memcpy(&head, bytes, kWord);
  std::memcpy(&tail, bytes + size - kWord, kWord);
  // Two shifts by half the distance each: size 8 shifts all 64 bits out.
  const unsigned half = static_cast<unsigned>(4 * (2 * kWord - size));
  tail = (tail >> half) >> half;
  return _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
}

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

// The cutter runs for every field of every coordinate line. Its steps are the statements
// below, each with its number, but the text operations are done directly on the bytes: the
// comparisons with one blank are byte tests, the leading blanks (one statement loop pass
// each) are only counted, and s is moved once, past the blanks and the field together, so
// that what the separate steps would leave in s is what it holds at the end.
template <typename Result>
void CutFirstField(TextVariable& s, Result& result) {
  const RoutineFrame frame = EnterRoutine();
  SetCurrentModule(kModuleName);
  // The bytes of s, read once: only the cut's own moves change s.
  std::string_view text = s;

  Statement(251);
  if (text.empty()) {
    Statement(252);
    result.Empty();
    Statement(253);
    LeaveRoutine(frame);
    return;
  }

  Statement(256);
  if (text.size() == 1 && text[0] == kBlank) {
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
    if (start == text.size() || text[start] != kBlank) break;
    Statement(263);
    ++start;
    Statement(264);
  }

  Statement(266);
  const char* const blank = FindBlank(text, start);
  if (blank == nullptr) {
    Statement(267);
    KeepFrom(s, start);
    result.Whole(s);
    Statement(268);
    LeaveRoutine(frame);
    return;
  }

  // The length and the blank's position as the steps see them, after the leading blanks.
  const size_t length = text.size() - start;
  const size_t blankPosition = static_cast<size_t>(blank - text.data()) - start + 1;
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

// The general cut into the room, kept out of line: DATA_KIRIDASHI below is flattened.
[[gnu::noinline]] std::string_view CutIntoRoom(TextVariable& s, CutFieldRoom& room) {
  FieldAsView result{room, {}};
  CutFirstField(s, result);
  return result.field;
}

}  // namespace

std::string DATA_KIRIDASHI(TextVariable& s) {
  FieldAsText result;
  CutFirstField(s, result);
  return std::move(result.field);
}

bool TryCutLeadingField(TextVariable& s, CutFieldRoom& room, std::string_view& field) {
  constexpr size_t kBlock = 16;
  const size_t size = s.size();
  if (size < kBlock / 2 || size > kLongestCutText) return false;
  const char* const bytes = s.data();
  if (bytes[0] == kBlank) return false;
  // The field is stored as the block it was found in, so that the number read after the cut
  // loads its words from one store; a field longer than the block is copied.
  const __m128i block = FirstSixteenBytes(bytes, size);
  const uint32_t blanks =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(kBlank))));
  const char* const blank = blanks != 0     ? bytes + __builtin_ctz(blanks)
                            : size > kBlock ? FindBlank(s, kBlock)
                                            : nullptr;
  if (blank == nullptr) return false;
  // The blank's position, 2 to 32767: the field with its blank.
  const size_t p = static_cast<size_t>(blank - bytes) + 1;

  // Called from the program's own module, as every cut of the conversion is, the routine
  // leaves the module as it is (nothing the statement starts run changes it, and a module
  // of the same name is not changed, whatever its address): entering and leaving keep and
  // give back only the caller's statement number. The name is compared, not its address: a
  // build that keeps each source's copy of the literal apart (the sanitizers') would
  // otherwise never take this path.
  const RunState& run = TheRunState();
  if (run.currentModule != kModuleName) return false;
  const uint16_t callerStatement = run.statementNumber;
  // The cut's eleven statements, none of which can raise here, start in one step: 251 (not
  // empty), 256 (not one blank), 261, 262 (no leading blank), 266 (a blank), 271 and 272
  // (the length and the blank's position fit 16 bits), 273 (the field), 274 (the rest), 275
  // and 277. See docs/behaviour.md, "A cut's statement starts are taken together".
  StatementStarts(kLeadingFieldCutStarts);
  if (p <= kBlock) [[likely]] {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(room.bytes), block);
  } else {
    MoveBytes(room.bytes, bytes, p);
  }
  KeepFrom(s, p);
  SetStatementNumber(callerStatement);
  field = std::string_view(room.bytes, p);
  return true;
}

size_t LeadingFieldLength(std::string_view text) {
  if (text.size() < 8 || text.size() > kLongestCutText || text[0] == kBlank) return 0;
  const char* const blank = FindBlank(text, 1);
  return blank == nullptr ? 0 : static_cast<size_t>(blank - text.data()) + 1;
}

// Flattened, so that the fast path is taken in line; the general cut stays out of line.
[[gnu::flatten]] std::string_view DATA_KIRIDASHI(TextVariable& s, CutFieldRoom& room) {
  std::string_view field;
  if (TryCutLeadingField(s, room, field)) [[likely]]
    return field;
  return CutIntoRoom(s, room);
}

CutPreview PreviewCut(std::string_view text) {
  // The starts of CutFirstField's four ways out: 251 to 253; 251, 256 to 258; and, after
  // 251, 256 and 261, three for each leading blank (262 to 264) and the loop's last 262,
  // then 266 to 268 for the whole rest, or 266 and 271 to 277 but 276 for a part.
  constexpr int kEmptyStarts = 3;
  constexpr int kOneBlankStarts = 4;
  constexpr int kLeadingBlankStarts = 3;
  constexpr int kWholeStarts = 7;
  constexpr int kPartStarts = 11;
  if (text.empty()) return {{}, kEmptyStarts};
  if (text == kOneBlank) return {kOneBlank, kOneBlankStarts};
  // Plain loops: the indentation and the first word are short, and the line after the
  // word is never looked at.
  size_t start = 0;
  while (start < text.size() && text[start] == kBlank) ++start;
  const int blankStarts = kLeadingBlankStarts * static_cast<int>(start);
  size_t blank = start;
  while (blank < text.size() && text[blank] != kBlank) ++blank;
  if (blank == text.size()) return {text.substr(start), kWholeStarts + blankStarts};
  return {text.substr(start, blank - start + 1), kPartStarts + blankStarts};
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
