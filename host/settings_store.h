#ifndef GEOSHIFT_HOST_SETTINGS_STORE_H_
#define GEOSHIFT_HOST_SETTINGS_STORE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geoshift {

// The per-user settings store: the folder ${XDG_CONFIG_HOME:-$HOME/.config}/geoshift/
// holding small text files of NAME=value lines, one value a line. Files are replaced as a
// whole (written beside and renamed into place), so a reader never sees half a file.

inline constexpr std::string_view kErrorRecordFile = "error-record";
inline constexpr std::string_view kSettingsFile = "settings";

struct SettingValue {
  std::string name;
  std::string value;
};
using SettingValues = std::vector<SettingValue>;

// A settings store in place of the host's. Abstract so that a test can keep the store in
// memory, apart from the user's files and from every other test. Each operation is the
// function of the same meaning below.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual SettingValues ReadFile(std::string_view fileName) = 0;
  virtual bool UpdateFile(std::string_view fileName, const SettingValues& values) = 0;
  virtual std::string FilePath(std::string_view fileName) = 0;
};

// Installs replacement (nullptr: the host's own store again) and returns the one it
// replaces (nullptr when that was the host's own), so that installing the result restores
// it. The functions below then use it.
SettingsStore* ReplaceSettingsStore(SettingsStore* replacement);

// The host's store's folder; empty when neither XDG_CONFIG_HOME nor HOME names an absolute
// one.
std::string SettingsFolder();
// Where a file of the store lies on the host, for the fault report, which rewrites the
// error record with system calls of its own; empty when there is no folder (or the store
// in use keeps no file there).
std::string SettingsFilePath(std::string_view fileName);

// The values of a file in their order; empty when the file is missing or unreadable, or is
// not a regular file (a link at the file's own name is not followed). Only the first
// 64 KiB are read: the rest of a larger file, and a line the limit cuts, are ignored.
SettingValues ReadSettingsFile(std::string_view fileName);
// The first value of that name in the file.
std::optional<std::string> ReadSetting(std::string_view fileName, std::string_view name);

// Sets the given values in the file, replacing those of the same name and keeping the
// others; creates the folder (0700) and the file (0600) when missing. A line end inside a
// value becomes a blank. Returns false, with the file unchanged, when it cannot be written.
bool UpdateSettingsFile(std::string_view fileName, const SettingValues& values);

// What every store does with an update: each change replaces the values of its name, or
// comes last when there is none; the other values keep their order.
void MergeSettingValues(SettingValues& values, const SettingValues& changes);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_SETTINGS_STORE_H_
