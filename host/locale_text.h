#ifndef GEOSHIFT_HOST_LOCALE_TEXT_H_
#define GEOSHIFT_HOST_LOCALE_TEXT_H_

#include <string>
#include <string_view>

namespace geoshift {

// The program's texts are code page 932; the user's terminal and files speak the
// locale's character set. These turn the one into the other at the host's edge.

// Whether the character set of the environment's locale (LC_ALL, LC_CTYPE, LANG) is
// UTF-8. Read from the environment, without changing the program's own locale.
bool EnvironmentLocaleIsUtf8();

// Code page 932 bytes as UTF-8; a byte sequence that is not code page 932 becomes '?'.
std::string ConvertCp932ToUtf8(std::string_view cp932);

// What a message for the user looks like outside the console: UTF-8 in a UTF-8 locale,
// the code page 932 bytes unchanged in any other.
std::string Cp932ForLocale(std::string_view cp932);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_LOCALE_TEXT_H_
