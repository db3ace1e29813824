#ifndef GEOSHIFT_TEXT_ESCAPED_NAMES_H_
#define GEOSHIFT_TEXT_ESCAPED_NAMES_H_

#include <string>
#include <string_view>

namespace geoshift {

// Names and arguments as the messages on standard error show them, so that a file name
// cannot drive the terminal it is shown on: a control byte in it would otherwise reach the
// terminal as it is (ESC and the C1 controls start sequences that retitle, clear or
// reprogram it).

// The character set the bytes are read in: UTF-8, or code page 932 (the program's own
// texts, and what is shown in every locale that is not UTF-8).
enum class ShownCharset { kUtf8, kCp932 };

// Whether every byte belongs to a printable character of the character set: no C0 control
// (0x00 to 0x1F), no DEL (0x7F), no C1 control (U+0080 to U+009F, in UTF-8), and no byte
// that is not part of a well-formed character.
bool ShowsAsItIs(std::string_view name, ShownCharset charset);

// The name as it is when it shows as it is; else in the shell's escaped quoting, which a
// shell reads back as the same bytes: the runs that show as they are in single quotes (a
// quote in them as '\''), the others in $'...' with \a \b \t \n \v \f \r for those
// controls and three octal digits for every other byte, e.g. 'a'$'\033''b.mif' for
// "a", ESC, "b.mif", and $'\302\233''x' for U+009B and "x" in UTF-8.
// See docs/behaviour.md, "Names on standard error show their control bytes escaped".
std::string EscapedName(std::string_view name, ShownCharset charset);

// An argument quoted for a message: 'text' when it shows as it is, else its escaped name
// (which is quoted already).
std::string QuotedArgument(std::string_view text, ShownCharset charset);

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_ESCAPED_NAMES_H_
