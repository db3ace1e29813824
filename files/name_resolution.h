#ifndef GEOSHIFT_FILES_NAME_RESOLUTION_H_
#define GEOSHIFT_FILES_NAME_RESOLUTION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// The longest file name a channel accepts, in bytes.
inline constexpr size_t kMaxFileNameLength = 260;

// A typed file name checked and put in the form that is opened.
struct ResolvedName {
  uint16_t error = 0;     // 0, or the error the name raises (5 or 55)
  std::string name;       // the name with its drive number turned into a letter
  bool hasDrive = false;  // the name still begins with a drive letter and a colon
};

// The checks a name passes before anything is opened: empty and device names, the drive
// prefix (a number 0 to 25 stands for the letters A to Z), wildcards.
ResolvedName ResolveFileName(std::string_view name);

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_NAME_RESOLUTION_H_
