#ifndef GEOSHIFT_CORE_LINE_POSITION_H_
#define GEOSHIFT_CORE_LINE_POSITION_H_

#include <cstdint>

namespace geoshift {

// Where the next character of a print destination goes, and its line length (0: no limit).
struct LinePosition {
  uint16_t column = 0;
  uint16_t width = 0;
  // The last byte written on the line, or 0 while the line holds none (at the start, and
  // after a CR or LF): a number field that follows a byte other than a blank is kept apart
  // from it. See docs/behaviour.md, "Fields never run together".
  char lastByte = 0;
};

// What follows a printed item.
enum class ItemEnding : uint16_t {
  kEndLine = 0,     // CR LF; the column becomes 0
  kNextZone = 1,    // next 14-column zone (not used by this system)
  kStayOnLine = 2,  // nothing; the line stays open
};

}  // namespace geoshift

#endif  // GEOSHIFT_CORE_LINE_POSITION_H_
