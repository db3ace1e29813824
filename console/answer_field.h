#ifndef GEOSHIFT_CONSOLE_ANSWER_FIELD_H_
#define GEOSHIFT_CONSOLE_ANSWER_FIELD_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/questions.h"

namespace geoshift {

// Where the next field of an answer line starts; empty when no separator left one.
using FieldStart = std::optional<size_t>;

// Delimits the field of one target in an answer line: leading blanks skipped, a Text field
// may be quoted, a comma or colon outside quotes ends the field. start is advanced to the
// byte after the separator, or emptied when the field ran to the end of the line. Returns
// false when the field is unusable for its target (the question is asked again).
bool ScanField(std::string_view line, FieldStart& start, bool textTarget, std::string_view& field);

// How much of a number field its number took. A number question reads the longest leading
// number of its field and leaves the rest unread: "12abc" is 12, "0..5" is 0.
struct NumberExtent {
  size_t length = 0;   // the field's bytes that the number took
  bool digit = false;  // whether they hold a digit of the number itself: ".", "&H" hold none
};

// Converts a delimited field for its target and stores it there; false when the field is
// not a value of the target's type (nothing is stored then). For a number target that is
// stored, extent (when given) receives how much of the field its number took.
bool StoreField(std::string_view field, const AnswerTarget& target, NumberExtent* extent = nullptr);

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_ANSWER_FIELD_H_
