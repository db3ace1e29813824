/*
 * Writes strings and doubles as JSON tokens. A string is consumed from the front, one UTF-8
 * character or one stray byte at a time, so each byte is either copied or escaped.
 */
#include "cli/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/utf8_character.h"

namespace geoshift {

namespace {

void AppendUnicodeEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    const size_t length = Utf8CharacterLength(bytes);
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (length == 0) {
      AppendUnicodeEscape(out, 0xDC00u + first);
      bytes.remove_prefix(1);
      continue;
    }
    if (first == '"' || first == '\\') {
      out += '\\';
      out += static_cast<char>(first);
    } else if (first == '\n') {
      out += "\\n";
    } else if (first == '\t') {
      out += "\\t";
    } else if (first == '\r') {
      out += "\\r";
    } else if (first < 0x20) {
      AppendUnicodeEscape(out, first);
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the end comes from the returned pointer.
  return std::string(text, written.ptr);
}

}  // namespace geoshift
