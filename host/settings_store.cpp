#include "host/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "host/seam_replacement.h"
#include "host/standard_streams.h"

namespace geoshift {
namespace {

constexpr size_t kMostSettingsBytes = 64 * 1024;

std::string AbsoluteEnv(const char* name) {
  const char* value = getenv(name);
  // A relative XDG_CONFIG_HOME is to be ignored; a relative HOME is no home at all.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat info {};
  return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string OneLine(std::string value) {
  for (char& c : value) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return value;
}

// Writes the file beside its final name and renames it into place.
bool ReplaceFile(const std::string& path, const std::string& content) {
  std::string temporary = path + ".tmp." + std::to_string(getpid());
  unlink(temporary.c_str());  // left behind by an earlier process of the same number
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The umask could have taken away the owner's own bits; the record is private either way.
  bool ok = fchmod(fd, 0600) == 0 && WriteAllTo(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

// The first kMostSettingsBytes of a regular file, opened without following a link at its
// end; empty for anything else (missing, a link, a device, a pipe, a folder). A file of the
// store is a few lines: a larger one (or a link to /dev/zero) is not read whole into memory
// at every report. See docs/behaviour.md, "Settings files are read up to 64 KiB".
std::string ReadSmallFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  std::string content;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    content.resize(kMostSettingsBytes);
    size_t got = 0;
    while (got < content.size()) {
      const ssize_t n = read(fd, content.data() + got, content.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    content.resize(got);
  }
  close(fd);
  return content;
}

SeamReplacement<SettingsStore> replacement;

// The host's own store, where the functions of the header come directly when no
// replacement is installed (see SeamReplacement).

std::string HostFilePath(std::string_view fileName) {
  std::string folder = SettingsFolder();
  if (folder.empty()) return {};
  return folder + "/" + std::string(fileName);
}

SettingValues HostReadFile(std::string_view fileName) {
  SettingValues values;
  std::string path = HostFilePath(fileName);
  if (path.empty()) return values;
  const std::string content = ReadSmallFile(path);
  for (size_t start = 0; start < content.size();) {
    const size_t end = content.find('\n', start);
    // A last line without its line end is taken as it is, unless the size limit cut it.
    if (end == std::string::npos && content.size() == kMostSettingsBytes) break;
    const std::string_view line =
        std::string_view(content).substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? content.size() : end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    values.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
  }
  return values;
}

bool HostUpdateFile(std::string_view fileName, const SettingValues& values) {
  std::string folder = SettingsFolder();
  if (folder.empty()) return false;
  std::string base = folder.substr(0, folder.rfind('/'));
  if (!MakeFolder(base) || !MakeFolder(folder)) return false;

  SettingValues merged = HostReadFile(fileName);
  MergeSettingValues(merged, values);
  std::string content;
  for (const SettingValue& v : merged) content += v.name + "=" + OneLine(v.value) + "\n";
  return ReplaceFile(folder + "/" + std::string(fileName), content);
}

}  // namespace

SettingsStore* ReplaceSettingsStore(SettingsStore* store) { return replacement.Replace(store); }

std::string SettingsFolder() {
  std::string base = AbsoluteEnv("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/geoshift";
}

std::string SettingsFilePath(std::string_view fileName) {
  if (SettingsStore* installed = replacement.Installed()) [[unlikely]]
    return installed->FilePath(fileName);
  return HostFilePath(fileName);
}

SettingValues ReadSettingsFile(std::string_view fileName) {
  if (SettingsStore* installed = replacement.Installed()) [[unlikely]]
    return installed->ReadFile(fileName);
  return HostReadFile(fileName);
}

std::optional<std::string> ReadSetting(std::string_view fileName, std::string_view name) {
  for (SettingValue& v : ReadSettingsFile(fileName)) {
    if (v.name == name) return std::move(v.value);
  }
  return std::nullopt;
}

bool UpdateSettingsFile(std::string_view fileName, const SettingValues& values) {
  if (SettingsStore* installed = replacement.Installed()) [[unlikely]]
    return installed->UpdateFile(fileName, values);
  return HostUpdateFile(fileName, values);
}

void MergeSettingValues(SettingValues& values, const SettingValues& changes) {
  for (const SettingValue& change : changes) {
    bool replaced = false;
    for (SettingValue& old : values) {
      if (old.name == change.name) {
        old.value = change.value;
        replaced = true;
      }
    }
    if (!replaced) values.push_back(change);
  }
}

}  // namespace geoshift
