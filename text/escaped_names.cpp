#include "text/escaped_names.h"

#include <cstdint>

namespace geoshift {

namespace {

// The character that starts at the front of text: its bytes, and whether it shows as it
// is. A byte that starts no well-formed character is taken alone, so that the characters
// after it are read as they are.
struct Character {
  size_t length = 1;
  bool shown = false;
};

bool IsUtf8Continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

Character Utf8Character(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {1, lead >= 0x20 && lead != 0x7F};
  size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // the smallest code point of that length: below it, an overlong form
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {1, false};
  }
  if (text.size() < length) return {1, false};
  for (size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(byte(i))) return {1, false};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {1, false};
  return {length, code > 0x9F};  // U+0080 to U+009F are the C1 controls
}

bool IsCp932Lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCp932Trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

Character Cp932Character(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {1, lead >= 0x20 && lead != 0x7F};
  if (lead >= 0xA1 && lead <= 0xDF) return {1, true};  // the single-byte katakana
  if (IsCp932Lead(lead) && text.size() >= 2 && IsCp932Trail(static_cast<uint8_t>(text[1]))) {
    return {2, true};
  }
  return {1, false};  // 0x80, 0xA0, 0xFD to 0xFF, and a lead byte without its trail byte
}

Character CharacterAt(std::string_view text, ShownCharset charset) {
  return charset == ShownCharset::kUtf8 ? Utf8Character(text) : Cp932Character(text);
}

// One byte inside $'...'.
void AppendEscapedByte(std::string& out, uint8_t b) {
  constexpr std::string_view kLetters = "abtnvfr";  // 0x07 to 0x0D
  if (b >= 0x07 && b <= 0x0D) {
    out += '\\';
    out += kLetters[b - 0x07];
    return;
  }
  out += '\\';
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

bool ShowsAsItIs(std::string_view name, ShownCharset charset) {
  while (!name.empty()) {
    const Character c = CharacterAt(name, charset);
    if (!c.shown) return false;
    name.remove_prefix(c.length);
  }
  return true;
}

std::string EscapedName(std::string_view name, ShownCharset charset) {
  if (ShowsAsItIs(name, charset)) return std::string(name);
  enum class Run { kNone, kShown, kEscaped };
  Run run = Run::kNone;
  std::string out;
  const auto enter = [&](Run next) {
    if (run == next) return;
    if (run != Run::kNone) out += '\'';
    out += next == Run::kShown ? "'" : "$'";
    run = next;
  };
  while (!name.empty()) {
    const Character c = CharacterAt(name, charset);
    if (c.shown) {
      enter(Run::kShown);
      if (name[0] == '\'') {
        out += "'\\''";
      } else {
        out.append(name.substr(0, c.length));
      }
    } else {
      enter(Run::kEscaped);
      for (size_t i = 0; i < c.length; ++i) AppendEscapedByte(out, static_cast<uint8_t>(name[i]));
    }
    name.remove_prefix(c.length);
  }
  return out + "'";
}

std::string QuotedArgument(std::string_view text, ShownCharset charset) {
  if (ShowsAsItIs(text, charset)) return "'" + std::string(text) + "'";
  return EscapedName(text, charset);
}

}  // namespace geoshift
