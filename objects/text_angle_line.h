#ifndef GEOSHIFT_OBJECTS_TEXT_ANGLE_LINE_H_
#define GEOSHIFT_OBJECTS_TEXT_ANGLE_LINE_H_

#include <cstdint>
#include <string_view>

namespace geoshift {

// The box and angle lines of a text object begin with this many bytes of indentation,
// which are dropped unread.
inline constexpr int32_t kIndentBytes = 4;

// Whether the fifth line of a text object is its angle line: after the four bytes of
// indentation its first field is "Angle ". Any other line (a justification line, the next
// object's keyword line) is not part of the object.
// See docs/behaviour.md, "A text's fifth line that is no angle line is handed back".
bool IsTextAngleLine(std::string_view line);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_TEXT_ANGLE_LINE_H_
