#ifndef GEOSHIFT_CONVERSION_FIELD_CUTTER_H_
#define GEOSHIFT_CONVERSION_FIELD_CUTTER_H_

#include <cstdint>
#include <string>
#include <string_view>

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
// it is the last field (valid while s is unchanged), or of a constant.
std::string_view DATA_KIRIDASHI(TextVariable& s, CutFieldRoom& room);

// The fast path of that cut, entered from it alone: the cut of nearly every coordinate line
// ("132.010565 41.169114"), made from the program's own module, of a text of 8 to 32767
// bytes that starts with a byte that is no blank and holds a blank. Then each test of the
// statements has its one outcome: s is neither empty nor one blank, the loop drops no
// blank, the blank is found, and neither the length nor the blank's position overflows;
// the field is the bytes up to that first blank, copied into room, and s keeps what follows
// it. As many statements start, in one step (none of them can raise), and s is moved as
// the general cut moves it. False, with nothing done, for any other text or module. Reads
// nothing past the end of s.
bool TryCutLeadingField(TextVariable& s, CutFieldRoom& room, std::string_view& field);
// The statements that cut starts, in one step.
inline constexpr int kLeadingFieldCutStarts = 11;
// The same test on a text that is only looked at: the length of the field that cut would
// take off text (its bytes up to and including its first blank), or 0 when it would
// decline text for its bytes (the module is the caller's to check).
size_t LeadingFieldLength(std::string_view text);

// What the cut of a text would give and cost, without cutting: the field DATA_KIRIDASHI
// returns (a view of text, or of a constant) and the statements it starts, for a data line
// that is copied on unchanged, whose cut is never used but whose statements count towards
// the console's servicing. For a text of at most 32767 bytes, whose cut raises nothing.
struct CutPreview {
  std::string_view field;
  int statementStarts = 0;
};
CutPreview PreviewCut(std::string_view text);

// A count: x rounded to the nearest integer, halves to even; error 6 outside 32 bits.
// See docs/behaviour.md, "A count is a 32-bit integer".
int32_t toCount(long double x);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_FIELD_CUTTER_H_
