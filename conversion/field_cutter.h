#ifndef GEOSHIFT_CONVERSION_FIELD_CUTTER_H_
#define GEOSHIFT_CONVERSION_FIELD_CUTTER_H_

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/driver_state.h"
#include "core/run_state.h"
#include "text/text_ops.h"

namespace geoshift {

// The longest text whose length and blank position fit the 16-bit integers of the cut's
// statements 271 and 272: a longer one that holds a blank is error 6.
inline constexpr size_t kLongestCutText = 32767;

// Takes one blank-terminated field off the front of s (leading blanks dropped, the field
// returned with its blank); the last field is returned whole and stays in s.
std::string DATA_KIRIDASHI(TextVariable& s);

// Room for the field of one cut. A field that is cut off ends at a blank whose position is
// a 16-bit integer, so it holds at most 32767 bytes.
struct CutFieldRoom {
  char bytes[32767];
};

// The same cut for a caller that reads the field before it cuts again, as the number forms
// do: nothing is allocated, and the field is a view, of room when it was cut off, of s when
// it is the last field (valid while s is unchanged), or of a constant. Called from the
// program's own module, its statements start in one step where the scan allows it
// (LeadingField::StartsInOneStep); the form above starts them one by one.
std::string_view DATA_KIRIDASHI(TextVariable& s, CutFieldRoom& room);

// How the cut of a text goes, read from its bytes in one scan: which of the cut's four ways
// out it takes, the leading blanks its loop drops, where the field ends, and so the field it
// gives and the statements it starts. The cut, the preview of a copied line's cut and the
// point line's read from the window all go by it, so the three cannot differ.
struct LeadingField {
  enum class Way : uint8_t {
    kEmptyText,  // the text is empty: the field is empty
    kOneBlank,   // the text is one blank: the field is that blank
    kLastField,  // no blank after the leading blanks: the field is what follows them
    kCutOff,     // the field runs to the first blank after the leading blanks, with it
  };
  Way way = Way::kEmptyText;
  size_t textSize = 0;
  size_t leadingBlanks = 0;  // dropped by the loop: 0 for the empty text and one blank
  size_t fieldEnd = 0;       // just past the field (its blank, or the text's end)

  // The field the cut returns, as a view of text; for the cut of a text of at most 32767
  // bytes, where neither the length nor the blank's position overflows.
  std::string_view FieldOf(std::string_view text) const;
  // The statements the cut starts: 251 to 253; 251, 256 to 258; and, after 251, 256 and
  // 261, three for each leading blank (262 to 264) and the loop's last 262, then 266 to 268
  // for the last field, or 266 and 271 to 277 but 276 for a field cut off.
  int StatementStarts() const;
  // Whether the cut's statements start in one step (the view form of the cut, from the
  // program's own module): the cut of nearly every coordinate line ("132.010565
  // 41.169114"), a text of 8 to 32767 bytes that starts with a byte that is no blank and
  // holds a blank. Then each test of the statements has its one outcome and none of them
  // can raise. A shorter text is no coordinate line; its statements start one by one.
  // See docs/behaviour.md, "A cut's statement starts are taken together".
  bool StartsInOneStep() const {
    return way == Way::kCutOff && leadingBlanks == 0 && textSize >= kShortestOneStepText &&
           textSize <= kLongestCutText;
  }
  static constexpr size_t kShortestOneStepText = 8;

  bool operator==(const LeadingField&) const = default;
};

// Whether the view form of the cut of a text so scanned starts its statements in one step:
// where the scan allows it, called from the program's own module, whose module the cut
// then leaves as it is.
inline bool CutsInOneStep(const LeadingField& scan);

// The scan of text, the one entry: its fast path, then its general steps, which give the
// same answer wherever the fast path gives one.
inline LeadingField ScanLeadingField(std::string_view text);

// The scan's general steps, for any text.
LeadingField ScanLeadingFieldInGeneral(std::string_view text);

// The scan's fast path, entered from ScanLeadingField alone: a text of 8 to 32767 bytes
// that starts with a byte that is no blank and holds a blank, the field being its bytes up
// to and including that first blank, found in one 16-byte block where it lies in the first
// sixteen. False, with nothing delivered, for any other text. Reads nothing past the end
// of text.
inline bool TryScanPlainLeadingField(std::string_view text, LeadingField& field);

// What the cut of a text would give and cost, without cutting: the field DATA_KIRIDASHI
// returns (as a view of text) and the statements it starts, for a data line
// that is copied on unchanged, whose cut is never used but whose statements count towards
// the console's servicing. For a text of at most 32767 bytes, whose cut raises nothing.
struct CutPreview {
  std::string_view field;
  int statementStarts = 0;
};
CutPreview PreviewCut(std::string_view text);

namespace field_cutter_detail {

inline constexpr char kBlank = ' ';
inline constexpr size_t kBlock = 16;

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

}  // namespace field_cutter_detail

inline bool TryScanPlainLeadingField(std::string_view text, LeadingField& field) {
  using namespace field_cutter_detail;
  const size_t size = text.size();
  if (size < LeadingField::kShortestOneStepText || size > kLongestCutText) return false;
  const char* const bytes = text.data();
  if (bytes[0] == kBlank) return false;
  const __m128i block = FirstSixteenBytes(bytes, size);
  const uint32_t blanks =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(kBlank))));
  const char* const blank =
      blanks != 0     ? bytes + __builtin_ctz(blanks)
      : size > kBlock ? static_cast<const char*>(std::memchr(bytes + kBlock, kBlank, size - kBlock))
                      : nullptr;
  if (blank == nullptr) return false;
  field.way = LeadingField::Way::kCutOff;
  field.textSize = size;
  field.leadingBlanks = 0;
  field.fieldEnd = static_cast<size_t>(blank - bytes) + 1;
  return true;
}

inline std::string_view LeadingField::FieldOf(std::string_view text) const {
  // The empty text's field is empty and the one blank's is that blank: each is the text.
  return text.substr(leadingBlanks, fieldEnd - leadingBlanks);
}

inline int LeadingField::StatementStarts() const {
  // By way out: the empty text, one blank, the last field, a field cut off. The empty text
  // and one blank have no leading blanks.
  constexpr int kWayStarts[] = {3, 4, 7, 11};
  constexpr int kLeadingBlankStarts = 3;
  return kWayStarts[static_cast<size_t>(way)] +
         kLeadingBlankStarts * static_cast<int>(leadingBlanks);
}

inline bool CutsInOneStep(const LeadingField& scan) {
  // The name is compared, not its address: a build that keeps each source's copy of the
  // literal apart (the sanitizers') would otherwise never take the one step.
  return scan.StartsInOneStep() && TheRunState().currentModule == kModuleName;
}

inline LeadingField ScanLeadingField(std::string_view text) {
  LeadingField field;
  if (TryScanPlainLeadingField(text, field)) [[likely]]
    return field;
  return ScanLeadingFieldInGeneral(text);
}

// A count: x rounded to the nearest integer, halves to even; error 6 outside 32 bits.
// See docs/behaviour.md, "A count is a 32-bit integer".
int32_t toCount(long double x);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_FIELD_CUTTER_H_
