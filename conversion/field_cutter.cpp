#include "conversion/field_cutter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The longest text whose length and blank position fit the 16-bit integers of statements
// 271 and 272.
constexpr size_t kLongestSixteenBitText = 32767;

// The first blank of text at or after start, or null: the library's search for one byte
// without the position arithmetic of the general find around it.
inline const char* FindBlankInGeneral(std::string_view text, size_t start) {
  if (start == text.size()) return nullptr;
  return static_cast<const char*>(std::memchr(text.data() + start, kBlank, text.size() - start));
}

#if defined(__SSE2__)
constexpr size_t kBlock = 16;

// The blanks among the first left bytes of a block of 16 read from a text's buffer: bit i
// for byte i; the bits of bytes past the text's end are dropped.
inline uint32_t BlanksInBlock(__m128i block, size_t left) {
  uint32_t blanks =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(kBlank))));
  if (left < kBlock) blanks &= (uint32_t{1} << left) - 1;
  return blanks;
}

inline __m128i LoadBlock(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The same search for a text that s holds, when the 16 bytes from start lie inside the
// buffer of s (its capacity and the terminating byte after it): one comparison of those 16
// bytes with the blank, the bits of the bytes past the text's end dropped. A coordinate
// field and its blank are nearly always within 16 bytes; only when no blank is among the
// first 16 text bytes is the rest searched as above. The first set bit below the text's end
// is the first blank of the text from start, so the result is the general search's.
inline const char* FindBlank(const TextVariable& s, std::string_view text, size_t start) {
  if (start + kBlock > s.capacity() + 1) return FindBlankInGeneral(text, start);
  const size_t left = text.size() - start;
  const uint32_t blanks = BlanksInBlock(LoadBlock(text.data() + start), left);
  if (blanks != 0) return text.data() + start + __builtin_ctz(blanks);
  if (left <= kBlock) return nullptr;
  return FindBlankInGeneral(text, start + kBlock);
}
#else
inline const char* FindBlank(const TextVariable&, std::string_view text, size_t start) {
  return FindBlankInGeneral(text, start);
}
#endif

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
  const char* const blank = FindBlank(s, text, start);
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
  if (length > kLongestSixteenBitText) [[unlikely]] {
    // The error leaves s as the loop left it, without its leading blanks.
    KeepFrom(s, start);
    text = s;
    start = 0;
    NarrowToInt16(static_cast<int32_t>(length));
  }
  Statement(272);
  int32_t p = static_cast<int32_t>(blankPosition);
  if (p > static_cast<int32_t>(kLongestSixteenBitText)) [[unlikely]]
    p = NarrowToInt16(p);
  Statement(273);
  result.LeftPart(text.substr(start), p);  // the field with its blank
  Statement(274);
  KeepFrom(s, start + static_cast<size_t>(p));
  Statement(275);
  Statement(277);
  LeaveRoutine(frame);
}

// The general cut into the room, kept out of line so that the common cut below sets up no
// frame for it.
[[gnu::noinline]] std::string_view CutIntoRoom(TextVariable& s, CutFieldRoom& room) {
  FieldAsView result{room, {}};
  CutFirstField(s, result);
  return result.field;
}

#if defined(__SSE2__)
// The cut of nearly every coordinate line ("132.010565 41.169114"), made from the program's
// own module: s starts with a byte that is no blank, has a blank among its first 16 bytes,
// and is short enough for the 16-bit length. Then each test of the statements has its one
// outcome: s is neither empty nor one blank, the loop drops no blank, the blank is found,
// and neither the length nor the blank's position overflows; the field is the bytes up to
// that first blank and s keeps what follows it. The same statements start in the same
// order, and s is moved in statement 274 as the general cut moves it. False, with nothing
// done, for any other text or module.
//
// The 16 bytes are read from the buffer of s: it holds its capacity and a terminator, and
// the capacity of every text is at least 15. Bits of bytes past the text's end are dropped,
// and the field is stored as the whole block, of which only its bytes are returned.
inline bool CutShortLeadingField(TextVariable& s, CutFieldRoom& room, std::string_view& field) {
  const size_t size = s.size();
  if (size < 2 || size > kLongestSixteenBitText || s.capacity() + 1 < kBlock) return false;
  const char* const bytes = s.data();
  if (bytes[0] == kBlank) return false;
  const __m128i block = LoadBlock(bytes);
  const uint32_t blanks = BlanksInBlock(block, size);
  if (blanks == 0) return false;
  // The blank's position, 2 to 16: the field with its blank.
  const size_t p = static_cast<size_t>(__builtin_ctz(blanks)) + 1;

  // Called from the program's own module, as every cut of the conversion is, the routine
  // leaves the module as it is (nothing the statement starts run changes it): entering and
  // leaving keep and give back only the caller's statement number.
  const RunState& run = TheRunState();
  if (run.currentModule.data() != kModuleName.data() ||
      run.currentModule.size() != kModuleName.size()) {
    return false;
  }
  const uint16_t callerStatement = run.statementNumber;
  Statement(251);  // not empty
  Statement(256);  // not one blank
  Statement(261);
  Statement(262);  // no leading blank
  Statement(266);  // a blank
  Statement(271);  // the length fits 16 bits
  Statement(272);  // and so does the blank's position
  Statement(273);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(room.bytes), block);
  Statement(274);
  KeepFrom(s, p);
  Statement(275);
  Statement(277);
  SetStatementNumber(callerStatement);
  field = std::string_view(room.bytes, p);
  return true;
}
#else
inline bool CutShortLeadingField(TextVariable&, CutFieldRoom&, std::string_view&) { return false; }
#endif

}  // namespace

std::string DATA_KIRIDASHI(TextVariable& s) {
  FieldAsText result;
  CutFirstField(s, result);
  return std::move(result.field);
}

std::string_view DATA_KIRIDASHI(TextVariable& s, CutFieldRoom& room) {
  std::string_view field;
  if (CutShortLeadingField(s, room, field)) return field;
  return CutIntoRoom(s, room);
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
