#include "files/open_checks.h"

#include <cerrno>
#include <string>

#include "files/host_errors.h"
#include "files/name_resolution.h"
#include "host/file_system.h"

namespace geoshift {

uint16_t ErrorTheOpenWouldGive(std::string_view name, ChannelMode mode) {
  // The steps of the open that come before the host is asked, in its order: a name it
  // refuses there is refused by the open itself.
  name = name.substr(0, name.find('\0'));
  if (name.size() > kMaxFileNameLength) return 0;
  const ResolvedName resolved = ResolveFileName(name);
  if (resolved.error != 0 || resolved.hasDrive) return 0;
  std::string path;
  bool regular = false;
  if (HostPathOfTypedName(resolved.name, path) != 0) return 0;
  const int error = TheFileSystem().NameIsRegularFile(path, regular);
  if (mode == ChannelMode::kInput) {
    const bool nothingThere = error == ENOENT || error == ENOTDIR;
    return nothingThere ? ErrorForHostError(error, HostOperation::kOpen) : uint16_t{0};
  }
  // Whatever the name leads to, a new file is not made over it.
  return error == 0 ? ErrorForHostError(EEXIST, HostOperation::kOpen) : uint16_t{0};
}

}  // namespace geoshift
