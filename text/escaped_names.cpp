#include "text/escaped_names.h"

#include <cstdint>

#include "text/utf8_character.h"

namespace geoshift {

namespace {

// The character that starts at the front of text: its bytes, and whether it shows as it
// is. A byte that starts no well-formed character is taken alone, so that the characters
// after it are read as they are.
struct Character {
  size_t length = 1;
  bool shown = false;
};

Character Utf8Character(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {1, lead >= 0x20 && lead != 0x7F};
  const size_t length = Utf8CharacterLength(text);
  if (length == 0) return {1, false};
  // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
  const bool c1Control = lead == 0xC2 && static_cast<uint8_t>(text[1]) <= 0x9F;
  return {length, !c1Control};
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
