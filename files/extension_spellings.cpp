#include "files/extension_spellings.h"

#include <cctype>
#include <cerrno>

#include "host/file_system.h"

namespace geoshift {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An ASCII letter in the other case.
char OtherCase(char c) { return static_cast<char>(c ^ 0x20); }

}  // namespace

std::vector<std::string> ExtensionSpellings(std::string_view suffix) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (IsAsciiLetter(suffix[i])) letters.push_back(i);
  }
  std::vector<std::string> spellings{std::string(suffix)};
  for (unsigned mask = 1; mask < (1u << letters.size()); ++mask) {
    std::string spelling(suffix);
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      if ((mask >> bit) & 1u) spelling[letters[bit]] = OtherCase(spelling[letters[bit]]);
    }
    spellings.push_back(std::move(spelling));
  }
  return spellings;
}

std::string FoundExtension(std::string_view base, std::string_view suffix) {
  FileSystem& files = TheFileSystem();
  for (const std::string& spelling : ExtensionSpellings(suffix)) {
    std::string path;
    bool regular = false;
    int error = HostPathOfTypedName(std::string(base) + spelling, path);
    if (error == 0) error = files.NameIsRegularFile(path, regular);
    // Only a name that leads nowhere lets another spelling be tried; a name that cannot be
    // judged is the open's to report.
    if (error == ENOENT || error == ENOTDIR) continue;
    if (error == 0) return spelling;
    break;
  }
  return std::string(suffix);
}

}  // namespace geoshift
