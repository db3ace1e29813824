#include "host/catalogue_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "catalogue/error_texts.h"
#include "host/seam_replacement.h"
#include "host/settings_store.h"

namespace geoshift {
namespace {

inline constexpr char kCatalogueFolderSetting[] = "CatalogueFolder";
// The library folder relative to the folder above the executable's bin/.
inline constexpr char kLibraryFolderBelowPrefix[] = "/lib/geoshift";

SeamReplacement<ErrorTextCatalogue> replacement;

std::vector<std::string> CandidateFolders() {
  std::vector<std::string> folders;
  if (std::optional<std::string> named = ReadSetting(kSettingsFile, kCatalogueFolderSetting)) {
    if (!named->empty()) folders.push_back(*named);
  }
  std::string own = ProgramLibraryFolder();
  if (!own.empty()) folders.push_back(std::move(own));
  return folders;
}

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int OpenRetrying(int folder, const char* name, int flags) {
  int fd;
  do {
    fd = openat(folder, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool OwnedByUserOrRoot(const struct stat& info) {
  return info.st_uid == getuid() || info.st_uid == 0;
}

// A folder on the way to the library: nobody but its owner (the user or root) can put
// another entry in its place. A sticky folder lets others add entries but not replace
// those of its owner, and the next step checks the entry's own owner.
bool SafeFolderOnTheWay(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || !OwnedByUserOrRoot(info)) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// The library's own folder and the library: owned by the user or root, written by nobody else.
bool SafeEntry(int fd, bool wantFolder) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  if (wantFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  return OwnedByUserOrRoot(info) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The real path of the file, links resolved; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// Opens the file of the real (absolute, link-free) path by walking its folders from the
// root, each opened below the one before without following a link, and checks each folder
// and the file on its open descriptor. Returns the file's descriptor, or -1 when a step
// is missing, is a link (something changed since the path was resolved) or is not safe.
int OpenTrustedFile(const std::string& real) {
  if (real.empty() || real[0] != '/') return -1;
  Descriptor folder(OpenRetrying(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return -1;
  std::string_view rest(real);
  rest.remove_prefix(1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string name(rest.substr(0, slash));
    if (name.empty() || name == "." || name == "..") return -1;  // a real path has none
    if (slash == std::string_view::npos) {
      if (!SafeEntry(folder.get(), true)) return -1;
      // Without O_NONBLOCK a named pipe put there would hold the open.
      Descriptor file(
          OpenRetrying(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (file.get() < 0 || !SafeEntry(file.get(), false)) return -1;
      return file.Release();
    }
    if (!SafeFolderOnTheWay(folder.get())) return -1;
    folder.Reset(
        OpenRetrying(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return -1;
    rest.remove_prefix(slash + 1);
  }
}

// The ELF class and byte order of the running program: a library of another is no use.
constexpr unsigned char kOwnElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnElfData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Reads exactly size bytes at offset; false when the file has fewer there.
bool ReadAt(int fd, void* into, size_t size, uint64_t offset) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n =
        pread(fd, static_cast<char*>(into) + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Whether the bytes [offset, offset + size) lie within a file of fileSize bytes.
bool WithinFile(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// Reads a table of count entries of type Entry at offset, when it lies within the file.
template <typename Entry>
bool ReadTable(int fd, uint64_t offset, size_t count, uint64_t fileSize,
               std::vector<Entry>& entries) {
  if (!WithinFile(offset, uint64_t{count} * sizeof(Entry), fileSize)) return false;
  entries.resize(count);
  return ReadAt(fd, entries.data(), count * sizeof(Entry), offset);
}

// Whether the open file is a shared library of the running program's kind whose every
// segment and section lies within the file, so that no page the loader maps lies past the
// file's end (touching one raises SIGBUS). The loader itself trusts the headers.
// See docs/behaviour.md, "A catalogue that cannot be used is said to be missing".
bool IsWholeLibrary(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 0) return false;
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  ElfW(Ehdr) header;
  if (!ReadAt(fd, &header, sizeof header, 0)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != kOwnElfClass || header.e_ident[EI_DATA] != kOwnElfData ||
      header.e_version != EV_CURRENT || header.e_type != ET_DYN) {
    return false;
  }
  // A count too large for its field (PN_XNUM) is kept elsewhere; no catalogue needs one.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      header.e_phnum == PN_XNUM) {
    return false;
  }
  std::vector<ElfW(Phdr)> segments;
  if (!ReadTable(fd, header.e_phoff, header.e_phnum, fileSize, segments)) return false;
  for (const ElfW(Phdr) & segment : segments) {
    if (!WithinFile(segment.p_offset, segment.p_filesz, fileSize)) return false;
  }
  // A stripped library may have no section headers at all.
  if (header.e_shoff == 0 && header.e_shnum == 0) return true;
  if (header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) return false;
  std::vector<ElfW(Shdr)> sections;
  if (!ReadTable(fd, header.e_shoff, header.e_shnum, fileSize, sections)) return false;
  for (const ElfW(Shdr) & section : sections) {
    if (section.sh_type == SHT_NOBITS || section.sh_type == SHT_NULL) continue;
    if (!WithinFile(section.sh_offset, section.sh_size, fileSize)) return false;
  }
  return true;
}

}  // namespace

std::string ProgramLibraryFolder() {
  std::string exe(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return {};
  exe.resize(static_cast<size_t>(n));
  // The kernel gives the executable's real path: its folder, then the folder above.
  const size_t binSlash = exe.rfind('/');
  if (binSlash == std::string::npos || binSlash == 0) return {};
  const size_t prefixSlash = exe.rfind('/', binSlash - 1);
  if (prefixSlash == std::string::npos) return {};
  return exe.substr(0, prefixSlash) + kLibraryFolderBelowPrefix;
}

std::string FindCatalogueFile() {
  for (const std::string& folder : CandidateFolders()) {
    std::string file = folder + "/" + kErrorTextLibraryName;
    if (access(file.c_str(), F_OK) == 0) return file;
  }
  return {};
}

bool IsTrustedCatalogueFile(const std::string& path) {
  Descriptor file(OpenTrustedFile(RealPath(path)));
  return file.get() >= 0;
}

ErrorTextCatalogue* ReplaceErrorTextCatalogue(ErrorTextCatalogue* catalogue) {
  return replacement.Replace(catalogue);
}

// See docs/behaviour.md, "The catalogue is loaded only when it is safe".
CatalogueAnswer AskCatalogue(int error, size_t bufferSize) {
  if (ErrorTextCatalogue* installed = replacement.Installed()) [[unlikely]]
    return installed->Ask(error, bufferSize);
  CatalogueAnswer answer;
  const std::string file = FindCatalogueFile();
  if (file.empty()) return answer;
  Descriptor checked(OpenTrustedFile(RealPath(file)));
  if (checked.get() < 0 || !IsWholeLibrary(checked.get())) return answer;
  // The open descriptor's own file is what the loader maps: what was checked is what runs.
  const std::string loaded = "/proc/self/fd/" + std::to_string(checked.get());
  void* library = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return answer;
  auto entry = reinterpret_cast<ErrorTextEntryPoint>(dlsym(library, kErrorTextEntryPointName));
  if (entry != nullptr) {
    answer.loaded = true;
    std::string buffer(bufferSize, '\0');
    if (bufferSize != 0 && entry(error, buffer.data(), bufferSize) != 0) {
      // The catalogue promises a NUL within the buffer; never read past it regardless.
      buffer.resize(buffer.find('\0') == std::string::npos ? bufferSize : buffer.find('\0'));
      answer.text = std::move(buffer);
    }
  }
  dlclose(library);
  return answer;
}

std::optional<std::string> LookUpErrorText(int error, size_t bufferSize) {
  return AskCatalogue(error, bufferSize).text;
}

}  // namespace geoshift
