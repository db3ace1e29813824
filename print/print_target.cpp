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

}  // namespace geoshift
