/*
 * Turns code page 932 text into what the user's terminal or files take. Cp932ForLocale looks at
 * the environment on each call and converts only for a UTF-8 locale; otherwise the bytes pass
 * through.
 */
#include "host/locale_text.h"

#include <cerrno>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace geoshift {

bool EnvironmentLocaleIsUtf8() {
  locale_t fromEnvironment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (fromEnvironment == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, fromEnvironment);
  bool utf8 = codeset != nullptr &&
              (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  // Freed only after the comparison, since codeset may point into the locale object.
  freelocale(fromEnvironment);
  return utf8;
}

std::string ConvertCp932ToUtf8(std::string_view cp932) {
  bool ascii = true;
  for (unsigned char c : cp932) ascii = ascii && c < 0x80;
  if (ascii) return std::string(cp932);

  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(cp932);
  std::string out;
  char* in = const_cast<char*>(cp932.data());
  size_t inLeft = cp932.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // E2BIG only means the buffer is full: iconv has moved in and inLeft past what it converted,
    // so the next round continues there. A lone 0x93 at the end gives one '?'.
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // Not code page 932 (or cut off inside a character): mark it and go on.
      out.push_back('?');
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

std::string Cp932ForLocale(std::string_view cp932) {
  return EnvironmentLocaleIsUtf8() ? ConvertCp932ToUtf8(cp932) : std::string(cp932);
}

}  // namespace geoshift
