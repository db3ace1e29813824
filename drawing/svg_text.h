#ifndef GEOSHIFT_DRAWING_SVG_TEXT_H_
#define GEOSHIFT_DRAWING_SVG_TEXT_H_

#include <string>
#include <string_view>

namespace geoshift {

// Text for an SVG document, as XML's character data and attribute values take it: & < > " '
// written as their entities, and every byte that would make the document unreadable, a control
// byte or a byte that is no part of a UTF-8 character (a name from a map in code page 932 that
// was not converted), written as U+FFFD, the replacement character. A name holding <&" thus
// shows as it is and never ends an element or an attribute.
// See docs/behaviour.md, "A picture of the move".
std::string SvgText(std::string_view utf8);

// Appends a whole number in decimal, as the device coordinates are written.
void AppendWhole(std::string& out, long value);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_SVG_TEXT_H_
