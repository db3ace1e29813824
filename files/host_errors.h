#ifndef GEOSHIFT_FILES_HOST_ERRORS_H_
#define GEOSHIFT_FILES_HOST_ERRORS_H_

#include <cstdint>

#include "core/error_numbers.h"

namespace geoshift {

// What the host was doing when it failed: the same host error can mean different things
// for a read and a write (an I/O error is a read fault or a write fault).
enum class HostOperation { kOpen, kRead, kWrite };

// The error number for a host error value (errno), by the meaning they share; 27 when no
// error number shares it.
uint16_t ErrorForHostError(int hostError, HostOperation operation);

// Records the host's error value as APIERR, then raises the error it maps to.
void RaiseHostError(int hostError, HostOperation operation, LocationCode location);

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_HOST_ERRORS_H_
