#ifndef GEOSHIFT_OBJECTS_TEXT_ANGLE_LINE_H_
#define GEOSHIFT_OBJECTS_TEXT_ANGLE_LINE_H_

#include <string_view>

#include "text/text_ops.h"

namespace geoshift {

// The lines of a text object after its font line, and the indentation of its box and angle
// lines, however other writers lay them out.

// The indentation of a box or angle line, whatever it is (four blanks, two, a tab, or
// none), is dropped by WithoutIndentation (text/text_ops.h).
// See docs/behaviour.md, "Text lines indented any way".

// Whether the fifth line of a text object is its angle line: after its indentation its
// first field is "Angle " (any letter case). Any other line (the next object's keyword
// line, say) is not part of the object.
// See docs/behaviour.md, "A text's fifth line that is no angle line is handed back".
bool IsTextAngleLine(std::string_view line);

// Whether the line after a text's box is its font line: after its indentation its first
// field is Font (any letter case), ended by a blank, a tab or "(".
// See docs/behaviour.md, "A text without its font line".
bool IsTextFontLine(std::string_view line);

// Whether a line after a text's font line is one of its option lines: after its
// indentation its first field is Spacing or Justify (any letter case).
// See docs/behaviour.md, "Text option lines before the angle".
bool IsTextOptionLine(std::string_view line);

}  // namespace geoshift

#endif  // GEOSHIFT_OBJECTS_TEXT_ANGLE_LINE_H_
