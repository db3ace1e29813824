#include "print/print_target.h"

namespace geoshift {

uint16_t AdvanceColumn(uint16_t column, const char* bytes, size_t count) {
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
