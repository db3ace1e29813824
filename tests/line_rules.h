#ifndef GEOSHIFT_TESTS_LINE_RULES_H_
#define GEOSHIFT_TESTS_LINE_RULES_H_

// The line rules of an input channel written out byte by byte, as the reference the fast
// readers are held to: the unit tests of the channel and the line-reading fuzz target.

#include <cstddef>
#include <string>
#include <string_view>

namespace geoshift::testing {

// The longest line a text can hold.
inline constexpr size_t kLongestRuleLine = 32767;

// Whether the end test says "end" at byte at: nothing is left, or only a closing 0x1A.
inline bool AtEndByTheRules(std::string_view file, size_t at) {
  return at >= file.size() || (file.size() - at == 1 && file[at] == '\x1a');
}

// Reads one line from byte at into line: NUL bytes are dropped; a CR, with the LF after it
// if any, a lone LF, or the file's last byte when it is 0x1A ends the line and is consumed;
// the end of the file ends it too. False when the line would pass kLongestRuleLine bytes (the
// reader's error 15); at is then on the byte that does not fit.
inline bool ReadLineByTheRules(std::string_view file, size_t& at, std::string& line) {
  const size_t n = file.size();
  line.clear();
  while (at < n) {
    const char c = file[at];
    if (c == '\0') {
      ++at;
    } else if (c == '\n') {
      ++at;
      return true;
    } else if (c == '\r') {
      ++at;
      if (at < n && file[at] == '\n') ++at;
      return true;
    } else if (c == '\x1a' && at + 1 == n) {
      ++at;
      return true;
    } else if (line.size() == kLongestRuleLine) {
      return false;
    } else {
      line += c;
      ++at;
    }
  }
  return true;
}

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_LINE_RULES_H_
