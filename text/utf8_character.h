#ifndef GEOSHIFT_TEXT_UTF8_CHARACTER_H_
#define GEOSHIFT_TEXT_UTF8_CHARACTER_H_

#include <cstddef>
#include <string_view>

namespace geoshift {

// The length of the well-formed UTF-8 character at the start of bytes, 0 when there is none
// (or bytes is empty): no overlong form, no surrogate, nothing above U+10FFFF. For the texts
// written in UTF-8 (JSON's, an SVG's), which must say every byte that is none.
size_t Utf8CharacterLength(std::string_view bytes);

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_UTF8_CHARACTER_H_
