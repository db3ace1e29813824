#ifndef GEOSHIFT_HOST_CATALOGUE_LOADER_H_
#define GEOSHIFT_HOST_CATALOGUE_LOADER_H_

#include <cstddef>
#include <optional>
#include <string>

namespace geoshift {

// Finds the error-text catalogue and asks it for one error's text.
//
// The library is looked for in the folder named by CatalogueFolder= in the settings file
// of the settings store, else in the install's library folder, else in the build's
// (so the tool works from a build tree): the first of these that holds the library is
// used. Code loaded into the process runs with the user's rights, so the library is
// loaded only when it and its folder belong to the user or to root and neither can be
// written by group or others.

// The catalogue's text for the error, asked with a buffer of bufferSize bytes; nothing
// when there is no trusted catalogue or it has no text for the number.
std::optional<std::string> LookUpErrorText(int error, size_t bufferSize);

// The library file that would be used, before the trust check; empty when none exists.
std::string FindCatalogueFile();
// Whether the file (after links are followed) and its folder may be loaded.
bool IsTrustedCatalogueFile(const std::string& path);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CATALOGUE_LOADER_H_
