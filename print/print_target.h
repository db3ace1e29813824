#ifndef GEOSHIFT_PRINT_PRINT_TARGET_H_
#define GEOSHIFT_PRINT_PRINT_TARGET_H_

#include <cstddef>
#include <cstdint>

#include "core/line_position.h"

namespace geoshift {

// Where the print statement under way sends its text: the console, or a channel. Set by
// every statement opening, plain or picture, and only meaningful within that statement.
struct PrintTarget {
  bool console = true;
  uint16_t channel = 0;
};

namespace print_detail {
inline constinit PrintTarget thePrintTarget{};
}  // namespace print_detail

// Inline and constant-initialised: every printed item of a conversion asks for it.
inline PrintTarget& ThePrintTarget() { return print_detail::thePrintTarget; }

// Channel numbers a print may name.
constexpr bool IsValidChannelNumber(uint16_t channel) { return channel >= 1 && channel <= 255; }

// The column after bytes written from column: a tab to the next multiple of 8, CR to 0,
// LF unchanged, any other byte one on. Counts wrap at 16 bits like the record's field.
uint16_t AdvanceColumn(uint16_t column, const char* bytes, size_t count);
// A line position moved on by bytes written at it: the column as AdvanceColumn moves it,
// and the line's last byte (none after a CR or LF).
void AdvanceLine(LinePosition& position, const char* bytes, size_t count);

// Whether a number field whose text is fieldText, written after the byte before (0: the
// field starts its line), needs one blank before it so that it does not run together with
// what stands there: not at the start of a line, not after a blank, and not when its text
// starts with a blank. See docs/behaviour.md, "Fields never run together".
inline bool FieldNeedsSeparator(char before, char fieldFirst) {
  return before != 0 && before != ' ' && fieldFirst != ' ';
}

}  // namespace geoshift

#endif  // GEOSHIFT_PRINT_PRINT_TARGET_H_
