/*
 * Turns text and numbers into what an SVG document can hold. SvgText takes its input from the
 * front, one byte or one whole character a turn, so it comes to an end on malformed input too.
 */
#include "drawing/svg_text.h"

#include <charconv>
#include <cstdint>

#include "text/utf8_character.h"

namespace geoshift {

namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD in UTF-8

// A character XML takes: a well-formed UTF-8 character, but U+FFFE and U+FFFF; its length,
// or 0.
size_t XmlCharacterLength(std::string_view bytes) {
  const size_t length = Utf8CharacterLength(bytes);
  // U+FFFE and U+FFFF are EF BF BE and EF BF BF, so a third byte from BE up picks out just these
  // two. Testing the length first keeps bytes[1] and bytes[2] within the view.
  if (length == 3 && static_cast<uint8_t>(bytes[0]) == 0xEF &&
      static_cast<uint8_t>(bytes[1]) == 0xBF && static_cast<uint8_t>(bytes[2]) >= 0xBE) {
    return 0;
  }
  return length;
}

}  // namespace

std::string SvgText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const char c = utf8[0];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default: {
        const size_t length = XmlCharacterLength(utf8);
        // Only one byte is given up, so reading resumes at the very next one. Tab and line feed
        // are replaced too.
        if (length == 0 || static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
          out += kReplacement;
          utf8.remove_prefix(1);
          continue;
        }
        out.append(utf8.substr(0, length));
        utf8.remove_prefix(length);
        continue;
      }
    }
    utf8.remove_prefix(1);
  }
  return out;
}

void AppendWhole(std::string& out, long value) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
  // room.
  char digits[24];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

}  // namespace geoshift
