#ifndef GEOSHIFT_HOST_LOCALE_SETUP_H_
#define GEOSHIFT_HOST_LOCALE_SETUP_H_

#include <string>
#include <string_view>

namespace geoshift {

// The program's locale, set once from the environment before the console is made: the
// character set of the terminal, of the streams and of file names follows it; numbers keep
// the C form.

// Where the environment's wish for the character set comes from, as setlocale reads it:
// LC_ALL, else LC_CTYPE, else LANG (the first one set and not empty).
struct LocaleRequest {
  std::string variable;  // "LC_ALL", "LC_CTYPE", "LANG"; empty when none is set
  std::string name;      // its value
};
LocaleRequest RequestedCharacterLocale();

// The locale the environment asks for messages in, as setlocale reads it: LC_ALL, else
// LC_MESSAGES, else LANG; and whether that is a Japanese one ("ja", "ja_JP.UTF-8"). A reader
// of any other locale gets an English meaning beside the Japanese on standard error.
LocaleRequest RequestedMessagesLocale();
bool MessagesAreJapanese();

// Whether a locale's name asks for UTF-8: "ja_JP.UTF-8", "en_US.utf8", "C.UTF-8".
bool LocaleNameIsUtf8(std::string_view name);

// Whether text in a codeset (as nl_langinfo names it) can hold Japanese at all.
bool CodesetShowsJapanese(const std::string& codeset);

// Sets the locale from the environment. A locale that names UTF-8 but is not installed
// (ja_JP.UTF-8 on a fresh system) becomes C.UTF-8, which every current C library has:
// the text then still shows, only the locale's other habits are lost.
void SetLocaleFromEnvironment();

// Whether the locale that was set can show the program's Japanese texts.
bool LocaleShowsJapanese();

// One line for standard error, in plain ASCII, when the locale cannot show Japanese: what
// is wrong and the setting that puts it right. Empty when nothing is wrong.
std::string NoJapaneseWarning();

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_LOCALE_SETUP_H_
