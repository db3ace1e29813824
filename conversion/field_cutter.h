#ifndef GEOSHIFT_CONVERSION_FIELD_CUTTER_H_
#define GEOSHIFT_CONVERSION_FIELD_CUTTER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_ops.h"

namespace geoshift {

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

// A count: x rounded to the nearest integer, halves to even; error 6 outside 32 bits.
// See docs/behaviour.md, "A count is a 32-bit integer".
int32_t toCount(long double x);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_FIELD_CUTTER_H_
