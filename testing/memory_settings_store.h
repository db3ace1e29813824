#ifndef GEOSHIFT_TESTING_MEMORY_SETTINGS_STORE_H_
#define GEOSHIFT_TESTING_MEMORY_SETTINGS_STORE_H_

// For tests only: a settings store kept in memory, in place of the host's for the object's
// lifetime, so that a test sees exactly the values it gave and the program wrote, and
// neither the user's files nor another test's.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/settings_store.h"

namespace geoshift {

class MemorySettingsStore final : public SettingsStore {
 public:
  MemorySettingsStore() : replaced_(ReplaceSettingsStore(this)) {}
  ~MemorySettingsStore() override { ReplaceSettingsStore(replaced_); }
  MemorySettingsStore(const MemorySettingsStore&) = delete;
  MemorySettingsStore& operator=(const MemorySettingsStore&) = delete;

  SettingValues ReadFile(std::string_view fileName) override {
    const auto file = files_.find(fileName);
    return file == files_.end() ? SettingValues() : file->second;
  }
  bool UpdateFile(std::string_view fileName, const SettingValues& values) override {
    MergeSettingValues(files_[std::string(fileName)], values);
    return true;
  }
  // No file on the host: a fault records nothing.
  std::string FilePath(std::string_view /*fileName*/) override { return {}; }

 private:
  SettingsStore* replaced_;
  std::map<std::string, SettingValues, std::less<>> files_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_MEMORY_SETTINGS_STORE_H_
