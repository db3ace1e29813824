#include "files/host_errors.h"

#include <cerrno>

#include "core/error_record.h"
#include "core/run_state.h"

namespace geoshift {

namespace {

struct HostErrorRow {
  int hostError;
  uint16_t error;
};

// errno values by the error number whose meaning they share.
constexpr HostErrorRow kHostErrors[] = {
    {EINVAL, kInvalidArgument},  // invalid parameter
    {ENOENT, kFileNotFound},     // file not found
    {ENOTDIR, kFileNotFound},    // a folder of the path is not a folder: path not found
    {ELOOP, kFileNotFound},      // the path cannot be followed
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {EACCES, kAccessRefused},
    {EPERM, kAccessRefused},
    {EISDIR, kAccessRefused},  // a folder cannot be opened as a file
    {EBUSY, kAccessRefused},   // in use elsewhere: sharing violation
    {ETXTBSY, kAccessRefused},
    {EWOULDBLOCK, kAccessRefused},  // a lock held elsewhere: lock violation
    {ENOMEM, kOutOfMemory},
    {ENXIO, kDeviceFault},  // a device file with no device behind it
    {ENODEV, kDeviceFault},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},  // the file cannot grow further
    // The file written is no longer at its name: another program moved or replaced it.
    {ESTALE, kDiskFull},
    {EROFS, kWriteProtected},
    {ENOTSUP, kNotSupported},
    {EILSEQ, kBadFileName},  // a name the host's character set cannot spell
    {EEXIST, kFileExists},
    {ENAMETOOLONG, kNameTooLong},
};

}  // namespace

// See docs/behaviour.md, "Host errors are errno".
uint16_t ErrorForHostError(int hostError, HostOperation operation) {
  // An I/O error is a read fault or a write fault; at an open it names nothing more.
  if (hostError == EIO) {
    switch (operation) {
      case HostOperation::kRead:
        return kReadPastEnd;
      case HostOperation::kWrite:
        return kDiskFull;
      case HostOperation::kOpen:
        return kInternalFailure;
    }
  }
  for (const HostErrorRow& row : kHostErrors) {
    if (row.hostError == hostError) return row.error;
  }
  return kInternalFailure;
}

void RaiseHostError(int hostError, HostOperation operation, LocationCode location) {
  RecordHostError(hostError);
  RaiseError(ErrorForHostError(hostError, operation), location);
}

}  // namespace geoshift
