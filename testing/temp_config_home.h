#ifndef GEOSHIFT_TESTING_TEMP_CONFIG_HOME_H_
#define GEOSHIFT_TESTING_TEMP_CONFIG_HOME_H_

// For tests only: a fresh XDG_CONFIG_HOME in a temporary folder, so that no test reads
// or writes the user's own settings store. Removed, and the old value put back, at the end.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace geoshift {

class TempConfigHome {
 public:
  TempConfigHome() {
    std::string pattern = std::filesystem::temp_directory_path() / "geoshift-test-XXXXXX";
    root_ = mkdtemp(pattern.data());
    if (const char* old = getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  ~TempConfigHome() {
    if (saved_) {
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  const std::string& root() const { return root_; }
  std::string store() const { return root_ + "/geoshift"; }

 private:
  std::string root_;
  std::optional<std::string> saved_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_TEMP_CONFIG_HOME_H_
