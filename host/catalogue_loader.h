#ifndef GEOSHIFT_HOST_CATALOGUE_LOADER_H_
#define GEOSHIFT_HOST_CATALOGUE_LOADER_H_

#include <cstddef>
#include <optional>
#include <string>

namespace geoshift {

// Finds the error-text catalogue and asks it for one error's text.
//
// The library is looked for in the folder named by CatalogueFolder= in the settings file
// of the settings store, else in the program's own library folder: lib/geoshift/ beside
// the bin/ folder that holds the running executable (an install and a build tree are laid
// out alike). The first of these that holds the library is used. Code loaded into the
// process runs with the user's rights, so the library is loaded only when the file, its
// folder and every folder above belong to the user or to root and none can be written by
// group or others (a folder above may be a sticky one such as /tmp). The file is opened
// once, every check is made on that open file, and exactly that file is loaded, so that
// nobody can put another file in its place between the check and the load. Before it is
// loaded, the file is checked to be a library of this machine's kind whose every part
// that its headers name lies within the file: a cut file would otherwise be mapped past
// its end and end the program (SIGBUS) at the first touch.

// What the catalogue gave for an error.
struct CatalogueAnswer {
  // Whether the texts could be had: a trusted catalogue was found, its file holds every
  // part of the library its headers name, and it was loaded with its entry point.
  bool loaded = false;
  // Its text for the error, asked with a buffer of bufferSize bytes; nothing when it has
  // none for the number or the text does not fit.
  std::optional<std::string> text;
};
CatalogueAnswer AskCatalogue(int error, size_t bufferSize);

// An error-text catalogue in place of the library. Abstract so that a test can give texts
// of its own, without a library built, found and trusted. Ask is AskCatalogue.
class ErrorTextCatalogue {
 public:
  virtual ~ErrorTextCatalogue() = default;
  virtual CatalogueAnswer Ask(int error, size_t bufferSize) = 0;
};

// Installs replacement (nullptr: the library again) and returns the one it replaces
// (nullptr when that was the library), so that installing the result restores it.
// AskCatalogue and LookUpErrorText then ask it.
ErrorTextCatalogue* ReplaceErrorTextCatalogue(ErrorTextCatalogue* replacement);

// The catalogue's text for the error (AskCatalogue's text): nothing when there is no
// trusted, whole catalogue or it has no text for the number.
std::optional<std::string> LookUpErrorText(int error, size_t bufferSize);

// The library file that would be used, before the trust check; empty when none exists.
std::string FindCatalogueFile();
// Whether the file (after links are followed) and its folders may be loaded.
bool IsTrustedCatalogueFile(const std::string& path);
// The program's own library folder (see above); empty when the executable's path is unknown.
std::string ProgramLibraryFolder();

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CATALOGUE_LOADER_H_
