#include "host/catalogue_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "catalogue/error_texts.h"
#include "host/settings_store.h"

namespace geoshift {
namespace {

inline constexpr char kCatalogueFolderSetting[] = "CatalogueFolder";

std::vector<std::string> CandidateFolders() {
  std::vector<std::string> folders;
  if (std::optional<std::string> named = ReadSetting(kSettingsFile, kCatalogueFolderSetting)) {
    if (!named->empty()) folders.push_back(*named);
  }
#ifdef GEOSHIFT_LIBRARY_DIR
  folders.push_back(GEOSHIFT_LIBRARY_DIR);
#endif
#ifdef GEOSHIFT_BUILD_LIBRARY_DIR
  folders.push_back(GEOSHIFT_BUILD_LIBRARY_DIR);
#endif
  return folders;
}

bool SafeOwnerAndMode(const std::string& path, bool wantFolder) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  if (wantFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  if (info.st_uid != getuid() && info.st_uid != 0) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The real path of the file, links resolved; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

}  // namespace

std::string FindCatalogueFile() {
  for (const std::string& folder : CandidateFolders()) {
    std::string file = folder + "/" + kErrorTextLibraryName;
    if (access(file.c_str(), F_OK) == 0) return file;
  }
  return {};
}

bool IsTrustedCatalogueFile(const std::string& path) {
  std::string real = RealPath(path);
  if (real.empty()) return false;
  size_t slash = real.rfind('/');  // a real path is absolute: there is one
  std::string folder = slash == 0 ? std::string(1, '/') : real.substr(0, slash);
  return SafeOwnerAndMode(folder, true) && SafeOwnerAndMode(real, false);
}

// See docs/behaviour.md, "The catalogue is loaded only when it is safe".
std::optional<std::string> LookUpErrorText(int error, size_t bufferSize) {
  std::string file = FindCatalogueFile();
  if (file.empty() || bufferSize == 0 || !IsTrustedCatalogueFile(file)) return std::nullopt;
  // The checked path is the one loaded: links were resolved before the check.
  std::string real = RealPath(file);
  void* library = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  std::optional<std::string> text;
  auto entry = reinterpret_cast<ErrorTextEntryPoint>(dlsym(library, kErrorTextEntryPointName));
  if (entry != nullptr) {
    std::string buffer(bufferSize, '\0');
    if (entry(error, buffer.data(), bufferSize) != 0) {
      // The catalogue promises a NUL within the buffer; never read past it regardless.
      buffer.resize(buffer.find('\0') == std::string::npos ? bufferSize : buffer.find('\0'));
      text = std::move(buffer);
    }
  }
  dlclose(library);
  return text;
}

}  // namespace geoshift
