#include "host/unfinished_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "host/retrying_calls.h"

// See docs/behaviour.md, "The final name only for a finished map".

namespace geoshift {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path names the open file fd.
bool NamesFile(const std::string& path, int fd) {
  struct stat held;
  struct stat there;
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &there) == 0 && SameFile(held, there);
}

// A new empty file in near's folder under a name of its own, for the moment before it is
// renamed; created as every new map is (mode 0666 less the umask), read and write so that its
// lock can be had on every file system.
int CreateFresh(const std::string& near, std::string& fresh, int& fd) {
  const size_t slash = near.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : near.substr(0, slash + 1);
  for (int attempt = 0; attempt < 64; ++attempt) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random) {
      random = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(attempt);
    }
    char letters[17];
    std::snprintf(letters, sizeof letters, "%016" PRIx64, random);
    fresh = folder + ".geoshift-" + letters;
    fd = OpenRetrying(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// What to do after one look at what stands at the working name.
constexpr int kLookAgain = -1;

// The regular file at working, there, left by an earlier run, is replaced by fresh; the file of
// a run under way is not (EWOULDBLOCK): that run holds its shared lock, so the exclusive one
// asked for here is refused. Holding that lock while the name is checked and replaced keeps
// every other run from replacing the same file meanwhile.
int ReplaceEarlierFile(const std::string& fresh, const std::string& working,
                       const struct stat& there) {
  // Read and write where it may be (some file systems lock only such files), else read only.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = OpenRetrying(working.c_str(), O_RDWR | kFlags, 0);
  if (fd < 0 && errno == EACCES) fd = OpenRetrying(working.c_str(), O_RDONLY | kFlags, 0);
  if (fd < 0) return errno == ENOENT || errno == ELOOP || errno == ENXIO ? kLookAgain : errno;
  int result = LockRetrying(fd, LOCK_EX | LOCK_NB);
  if (result == 0) {
    // The file locked must be the one looked at, and still stand at the name.
    struct stat held;
    struct stat now;
    const bool stillThere = fstat(fd, &held) == 0 && SameFile(held, there) &&
                            lstat(working.c_str(), &now) == 0 && SameFile(now, held);
    if (!stillThere) {
      result = kLookAgain;
    } else if (rename(fresh.c_str(), working.c_str()) != 0) {
      result = errno;
    }
  }
  close(fd);
  return result;
}

// Something at working that is no regular file (a link, a named pipe, a socket) belongs to no
// run: it is moved aside under a name of this run's own and removed there, never opened or
// followed. Should what was moved turn out to be another thing (put there since the look),
// it goes back.
int RemoveWhatIsNoFile(const std::string& fresh, const std::string& working,
                       const struct stat& there) {
  const std::string aside = fresh + "~";
  if (rename(working.c_str(), aside.c_str()) != 0) return errno == ENOENT ? kLookAgain : errno;
  struct stat moved;
  if (lstat(aside.c_str(), &moved) == 0 && SameFile(moved, there)) {
    unlink(aside.c_str());
  } else {
    RenameWithoutReplacing(aside, working);
  }
  return kLookAgain;
}

// Gives fresh the name working, replacing what an earlier run left there (see above); a
// folder at that name is refused (EISDIR).
int TakeWorkingName(const std::string& fresh, const std::string& working) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int renamed = RenameWithoutReplacing(fresh, working);
    if (renamed == 0) return 0;
    struct stat there;
    if (lstat(working.c_str(), &there) != 0) {
      if (errno != ENOENT) return errno;
      if (renamed == EEXIST) continue;  // gone since
      // No rename without replacing here, and nothing at the name: a plain one takes it.
      return rename(fresh.c_str(), working.c_str()) == 0 ? 0 : errno;
    }
    if (renamed != EEXIST && renamed != ENOTSUP) return renamed;
    int result = kLookAgain;
    if (S_ISDIR(there.st_mode)) {
      result = EISDIR;
    } else if (S_ISREG(there.st_mode)) {
      result = ReplaceEarlierFile(fresh, working, there);
    } else {
      result = RemoveWhatIsNoFile(fresh, working, there);
    }
    if (result != kLookAgain) return result;
  }
  return EWOULDBLOCK;
}

}  // namespace

int NothingAt(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return EEXIST;
  return errno == ENOENT ? 0 : errno;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(from.c_str(), to.c_str()) != 0) {
    return errno == EPERM || errno == ENOSYS || errno == ENOTSUP ? ENOTSUP : errno;
  }
  unlink(from.c_str());
  return 0;
}

int CreateUnfinishedFile(const std::string& finalPath, const std::string& workingPath, int& fd) {
  // The first look refuses an existing file before anything is made.
  if (const int error = NothingAt(finalPath)) return error;
  std::string fresh;
  int made = -1;
  if (const int error = CreateFresh(workingPath, fresh, made)) return error;
  int error = LockRetrying(made, LOCK_SH | LOCK_NB);
  if (error == 0) error = TakeWorkingName(fresh, workingPath);
  if (error != 0) {
    unlink(fresh.c_str());
    close(made);
    return error;
  }
  // The second, once the working name is held: a run of the same map that finished since
  // the first look has named it, and this one must not begin.
  if (const int taken = NothingAt(finalPath)) {
    if (NamesFile(workingPath, made)) unlink(workingPath.c_str());
    close(made);
    return taken;
  }
  fd = made;
  return 0;
}

int NameFinishedFile(int fd, const std::string& workingPath, const std::string& finalPath) {
  struct stat held;
  struct stat there;
  if (fstat(fd, &held) != 0) return errno;
  if (lstat(workingPath.c_str(), &there) != 0) return errno == ENOENT ? ESTALE : errno;
  if (!SameFile(held, there)) return ESTALE;
  return RenameWithoutReplacing(workingPath, finalPath);
}

}  // namespace geoshift
