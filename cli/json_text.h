#ifndef GEOSHIFT_CLI_JSON_TEXT_H_
#define GEOSHIFT_CLI_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace geoshift {

// A JSON string, with its double quotes, of bytes that are meant as UTF-8 text: each
// well-formed UTF-8 character is written as it is (the quote, the backslash and the control
// characters escaped), and each byte that is not part of one as the escape of the lone
// surrogate U+DC00 plus the byte ("\udcff" for 0xFF), as Python's "surrogateescape" error
// handler reads and writes such bytes. So a name in any character set comes back byte for
// byte, and a name in UTF-8 reads as its text.
// See docs/behaviour.md, "A machine-readable line per map".
std::string JsonString(std::string_view bytes);

// A JSON number that reads back as the same double (the shortest such form); null for an
// infinity or a NaN, which JSON has no number for.
std::string JsonNumber(double value);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_JSON_TEXT_H_
