#ifndef GEOSHIFT_FILES_EXTENSION_SPELLINGS_H_
#define GEOSHIFT_FILES_EXTENSION_SPELLINGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace geoshift {

// The spellings of an extension whose letters may come in either case: files from Windows
// carry `.MIF` and `.MID` as often as `.mif` and `.mid`, and this host's names are
// case-sensitive.

// The suffix as given, then every other spelling of its ASCII letters' cases, in a fixed
// order: the letters changed from the given case count as a binary number whose lowest
// bit is the first letter (".mif", ".Mif", ".mIf", ".MIf", ".miF", ".MiF", ".mIF", ".MIF").
std::vector<std::string> ExtensionSpellings(std::string_view suffix);

// The first of the suffix's spellings under which base + spelling names something on the
// host (a link counts by what it leads to); the suffix as given when none does, or when the
// host cannot tell, so that opening it says what is wrong. Names are typed names (code page
// 932); nothing is opened and nothing is raised.
std::string FoundExtension(std::string_view base, std::string_view suffix);

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_EXTENSION_SPELLINGS_H_
