#include "print/print_target.h"

#include <string_view>

namespace geoshift {

uint16_t AdvanceColumn(uint16_t column, const char* bytes, size_t count) {
  // A CR sets the column to 0 whatever it was, so only the bytes after the item's last CR
  // can move it: for a line handed over with its CR LF that is the LF alone, and the line's
  // own bytes, however long, are never walked.
  const size_t lastCr = std::string_view(bytes, count).rfind('\r');
  if (lastCr != std::string_view::npos) {
    column = 0;
    bytes += lastCr + 1;
    count -= lastCr + 1;
  }
  for (size_t i = 0; i < count; ++i) {
    switch (bytes[i]) {
      case '\t':
        column = static_cast<uint16_t>((column / 8 + 1) * 8);
        break;
      case '\r':
        column = 0;
        break;
      case '\n':
        break;
      default:
        ++column;
        break;
    }
  }
  return column;
}

void AdvanceLine(LinePosition& position, const char* bytes, size_t count) {
  position.column = AdvanceColumn(position.column, bytes, count);
  if (count == 0) return;
  const char last = bytes[count - 1];
  position.lastByte = last == '\r' || last == '\n' ? char{0} : last;
}

}  // namespace geoshift
