#ifndef GEOSHIFT_HOST_RETRYING_CALLS_H_
#define GEOSHIFT_HOST_RETRYING_CALLS_H_

// System calls of the host's files repeated when a signal interrupts them: a signal is no
// failure of the file. Inside host/ only.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>

#include <cerrno>

namespace geoshift {

// open(2): the descriptor, or -1 with errno.
inline int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// flock(2): 0, or the error.
inline int LockRetrying(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_RETRYING_CALLS_H_
