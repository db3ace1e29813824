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

// The store's folder; empty when neither XDG_CONFIG_HOME nor HOME names an absolute one.
std::string SettingsFolder();
// A file of the store; empty when there is no folder.
std::string SettingsFilePath(std::string_view fileName);

struct SettingValue {
  std::string name;
  std::string value;
};
using SettingValues = std::vector<SettingValue>;

// The values of a file in their order; empty when the file is missing or unreadable, or is
// not a regular file (a link at the file's own name is not followed). Only the first
// 64 KiB are read: the rest of a larger file, and a line the limit cuts, are ignored.
SettingValues ReadSettingsFile(std::string_view fileName);
std::optional<std::string> ReadSetting(std::string_view fileName, std::string_view name);

// Sets the given values in the file, replacing those of the same name and keeping the
// others; creates the folder (0700) and the file (0600) when missing. A line end inside a
// value becomes a blank. Returns false, with the file unchanged, when it cannot be written.
bool UpdateSettingsFile(std::string_view fileName, const SettingValues& values);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_SETTINGS_STORE_H_
