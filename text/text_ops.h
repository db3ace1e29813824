#ifndef GEOSHIFT_TEXT_TEXT_OPS_H_
#define GEOSHIFT_TEXT_TEXT_OPS_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// A text value: 0 to 2147483647 bytes of code page 932, no terminator. Every operation
// counts, cuts, compares and searches bytes; a double-byte character is two bytes that
// nothing here keeps together. A TextVariable that was never assigned reads as empty.
using TextVariable = std::string;

inline constexpr uint32_t kMaxTextLength = 2147483647u;

// Left followed by right; error 15 when the result would pass kMaxTextLength.
std::string ConcatTexts(std::string_view left, std::string_view right);
// 0 when equal, 1 when second is smaller, 2 when it is larger (unsigned bytes).
int CompareTexts(std::string_view first, std::string_view second);
// Whether text is keyword with ASCII letters compared without regard to case. Only A to Z
// and a to z are folded: every keyword byte is ASCII, so a matching text is ASCII from its
// first byte on and no byte of a double-byte character can take part. Inline and cheap to
// refuse, as every data line is held against the keywords: a text of another length, or
// whose first byte differs, is refused before any other byte is looked at.
// See docs/behaviour.md, "Keywords in any letter case".
inline char FoldedAsciiLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool IsKeywordInAnyCase(std::string_view text, std::string_view keyword) {
  if (text.size() != keyword.size()) return false;
  if (text.empty()) return true;
  if (FoldedAsciiLetter(text[0]) != FoldedAsciiLetter(keyword[0])) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (FoldedAsciiLetter(text[i]) != FoldedAsciiLetter(keyword[i])) return false;
  }
  return true;
}
// line without its indentation: its leading blanks and tabs, however many.
inline std::string_view WithoutIndentation(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return line.substr(start);
}
// line's first word: after its indentation, up to the next blank or tab (empty when the
// line holds none).
inline std::string_view FirstWordOf(std::string_view line) {
  const std::string_view rest = WithoutIndentation(line);
  // One pass that stops at the word's end: the line after it is never looked at.
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  return rest.substr(0, end);
}
// Whether line, blanks before and after it aside, is keyword in any letter case, as above.
inline bool IsLoneKeywordInAnyCase(std::string_view line, std::string_view keyword) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return keyword.empty();
  const size_t last = line.find_last_not_of(' ');
  return IsKeywordInAnyCase(line.substr(first, last - first + 1), keyword);
}
// Whether text ends with keyword in any letter case, as above.
inline bool EndsWithKeywordInAnyCase(std::string_view text, std::string_view keyword) {
  return text.size() >= keyword.size() &&
         IsKeywordInAnyCase(text.substr(text.size() - keyword.size()), keyword);
}
// Whether text begins with keyword in any letter case, as above.
inline bool StartsWithKeywordInAnyCase(std::string_view text, std::string_view keyword) {
  return text.size() >= keyword.size() &&
         IsKeywordInAnyCase(text.substr(0, keyword.size()), keyword);
}
uint32_t TextLength(std::string_view text);
// The first n bytes (the whole text when n passes its end); error 5 when n < 0.
std::string LeftPart(std::string_view text, int32_t n);
// The last n bytes; error 5 when n < 0.
std::string RightPart(std::string_view text, int32_t n);
// n bytes from the 1-based position p; error 5 when p < 1 or n < 0.
std::string Substring(std::string_view text, int32_t p, int32_t n);
// 1-based position of the first pattern at or after p, or 0; error 5 when p < 1.
int32_t FindText(std::string_view searched, std::string_view pattern, int32_t p);

// The left part into out, whose bytes it replaces (its buffer kept): the same limits and
// errors as LeftPart, for a caller that cuts many parts into one variable.
void AssignLeftPart(std::string& out, std::string_view text, int32_t n);

// The parts above as views into text, with the same limits and errors, for callers that
// cut a text they hold and need no copy of the part.
std::string_view LeftPartView(std::string_view text, int32_t n);
std::string_view RightPartView(std::string_view text, int32_t n);
std::string_view SubstringView(std::string_view text, int32_t p, int32_t n);

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_TEXT_OPS_H_
