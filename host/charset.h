#ifndef GEOSHIFT_HOST_CHARSET_H_
#define GEOSHIFT_HOST_CHARSET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace geoshift {

// Conversions between code page 932, the program's only character set, and the character
// sets of the world outside it (UTF-8, the locale's codeset). They happen only at the
// host's edge: what the console shows, the keys typed, the file names handed to the system.

// The codeset of the current LC_CTYPE locale as nl_langinfo names it ("UTF-8",
// "ANSI_X3.4-1968", ...), and whether it is UTF-8.
std::string LocaleCodeset();
bool LocaleIsUtf8();

// Whole texts. Empty when a character has no counterpart or the input is malformed.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
std::optional<std::string> Cp932ToLocale(std::string_view cp932);
std::optional<std::string> LocaleToCp932(std::string_view text);

// The text for a person to read in the locale's codeset (standard error): each character
// that the codeset cannot hold, and each byte that is no character, becomes '?', so that
// no code page 932 byte reaches a reader who expects another character set. ASCII, and so
// every escaped name, passes unchanged.
std::string Cp932ToLocaleReadable(std::string_view cp932);

// The Unicode code point of one code page 932 character (one byte, or a lead byte and its
// trail byte); empty when the bytes are not a character of code page 932.
std::optional<char32_t> Cp932CharToCodePoint(uint8_t first, uint8_t second = 0);

// Code page 932 lead bytes: the first of the two bytes of a double-byte character.
constexpr bool IsCp932LeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The bytes of one UTF-8 character that starts with lead, 0 when lead cannot start one.
int Utf8SequenceLength(uint8_t lead);

// A converter for text that arrives in pieces: a character split across two pieces is
// held until the rest arrives. A character that the target cannot hold, and malformed
// input, become the replacement text (which may be empty) and are counted as refused.
class CharsetStream {
 public:
  // from and to are iconv names ("CP932", "UTF-8", or a locale's codeset).
  CharsetStream(std::string from, std::string to, std::string replacement);
  ~CharsetStream();
  CharsetStream(const CharsetStream&) = delete;
  CharsetStream& operator=(const CharsetStream&) = delete;

  // The converted form of everything complete so far, appended to out.
  void Convert(std::string_view in, std::string& out);
  // The end of the text: a held incomplete character becomes the replacement.
  void Finish(std::string& out);
  // Bytes of an incomplete character waiting for the next piece.
  bool HoldsPartialCharacter() const { return !held_.empty(); }
  // Characters refused since the last call.
  int TakeRefused();

 private:
  size_t MalformedLength(std::string_view rest) const;

  std::string from_;
  std::string replacement_;
  void* cd_;  // iconv_t; null when iconv lacks the pair (bytes then pass unchanged)
  // Both sides are code page 932 or UTF-8, stateless codesets whose bytes below 0x80 are
  // the same ASCII characters: a piece of those alone converts to itself.
  bool asciiUnchanged_ = false;
  std::string held_;
  int refused_ = 0;
};

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CHARSET_H_
