#include "host/locale_setup.h"

#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <initializer_list>

#include "host/charset.h"

namespace geoshift {

namespace {

// 日本語 in code page 932: a codeset that takes these takes the program's texts.
constexpr std::string_view kJapaneseSample = "\x93\xfa\x96\x7b\x8c\xea";

constexpr char kUtf8Fallback[] = "C.UTF-8";

}  // namespace

// The first of the variables that is set and not empty.
static LocaleRequest FirstSetOf(std::initializer_list<const char*> variables) {
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return {variable, value};
  }
  return {};
}

LocaleRequest RequestedCharacterLocale() { return FirstSetOf({"LC_ALL", "LC_CTYPE", "LANG"}); }

LocaleRequest RequestedMessagesLocale() { return FirstSetOf({"LC_ALL", "LC_MESSAGES", "LANG"}); }

// See docs/behaviour.md, "Standard error gives an English meaning outside a Japanese locale".
bool MessagesAreJapanese() {
  const std::string name = RequestedMessagesLocale().name;
  return name == "ja" || name.rfind("ja_", 0) == 0 || name.rfind("ja.", 0) == 0;
}

bool LocaleNameIsUtf8(std::string_view name) {
  // The codeset is what follows the dot, up to a modifier ("@euro").
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
}

bool CodesetShowsJapanese(const std::string& codeset) {
  CharsetStream toCodeset("CP932", codeset, "");
  std::string shown;
  toCodeset.Convert(kJapaneseSample, shown);
  toCodeset.Finish(shown);
  return toCodeset.TakeRefused() == 0 && !shown.empty();
}

// See docs/behaviour.md, "A UTF-8 locale that is not installed is taken as C.UTF-8".
void SetLocaleFromEnvironment() {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    // One category the environment names is not installed. Only the character set matters
    // here: take the environment's own for it when that one exists, else C.UTF-8 when a
    // UTF-8 locale was asked for.
    if (std::setlocale(LC_CTYPE, "") == nullptr &&
        LocaleNameIsUtf8(RequestedCharacterLocale().name)) {
      std::setlocale(LC_CTYPE, kUtf8Fallback);
    }
  }
  // Numbers keep the C form: nothing in the program may read or write a decimal comma
  // because of the operator's locale.
  std::setlocale(LC_NUMERIC, "C");
}

bool LocaleShowsJapanese() { return CodesetShowsJapanese(LocaleCodeset()); }

// See docs/behaviour.md, "A locale that cannot show Japanese is named on standard error".
std::string NoJapaneseWarning() {
  if (LocaleShowsJapanese()) return {};
  const LocaleRequest request = RequestedCharacterLocale();
  // The variable that decided, since a later one would not override it.
  const std::string variable = request.variable.empty() ? "LANG" : request.variable;
  return "geoshift: " + LocaleCodeset() + " cannot show Japanese text; start it with " + variable +
         "=C.UTF-8\n";
}

}  // namespace geoshift
