#include "host/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/charset.h"

namespace geoshift {

namespace {

// Reads with readStep(bytes already got) until count bytes are there or the file ends,
// going on after an interruption by a signal. The bytes got before a failure stay counted
// in got: the caller keeps them.
template <typename ReadStep>
int ReadUntilFullOrEnd(size_t count, size_t& got, ReadStep readStep) {
  got = 0;
  while (got < count) {
    const ssize_t n = readStep(got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int LockRetrying(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A file that outgrows the file-size limit (ulimit -f) is refused by the write with EFBIG, a
// full disk for this file, instead of SIGXFSZ ending the process unreported. For the rest of
// the process: the closing byte is written after the console is gone.
// See docs/behaviour.md, "A file-size limit is a full disk".
void IgnoreFileSizeSignal() {
  static const bool limitSignalIgnored = (signal(SIGXFSZ, SIG_IGN), true);
  (void)limitSignalIgnored;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// 0 when nothing is at path, EEXIST when something is (a link that leads nowhere too), else
// what keeps the path from being looked at.
int NothingAt(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return EEXIST;
  return errno == ENOENT ? 0 : errno;
}

// Renames from to to in one step that never replaces anything at to (EEXIST). A file system
// that cannot rename so (NFS, FUSE file systems that refuse RENAME_NOREPLACE) gets a hard link
// and then the old name removed: never a replacement either, the file holding both names for
// a moment. One that can do neither (no hard links) gets no rename: ENOTSUP.
// See docs/behaviour.md, "The final name only for a finished map".
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(from.c_str(), to.c_str()) != 0) {
    return errno == EPERM || errno == ENOSYS || errno == ENOTSUP ? ENOTSUP : errno;
  }
  unlink(from.c_str());
  return 0;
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

// The host's own files through POSIX calls. Interrupted calls are repeated: a signal is no
// failure of the file.
class PosixFileSystem final : public FileSystem {
 public:
  int AbsolutePath(const std::string& name, std::string& absolute) override {
    if (!name.empty() && name[0] == '/') {
      absolute = name;
      return 0;
    }
    std::string folder(256, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
      if (errno != ERANGE) return errno;
      folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    absolute = folder;
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    absolute += name;
    return 0;
  }

  int OpenForReading(const std::string& path, FileHandle& handle) override {
    // Without O_NONBLOCK a named pipe would hold the open until a writer came.
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) return errno;
    struct stat info;
    int error = fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    if (error != 0) {
      close(fd);
      return error;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return 0;
  }

  int CreateNew(const std::string& path, FileHandle& handle) override {
    IgnoreFileSizeSignal();
    const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
  }

  // The first look at finalPath refuses an existing file before anything is made; the second,
  // once the working name is held, a file that a run of the same map finished meanwhile, so
  // that two runs never both write. See docs/behaviour.md, "The final name only for a
  // finished map".
  int CreateUnfinished(const std::string& finalPath, const std::string& workingPath,
                       FileHandle& handle) override {
    IgnoreFileSizeSignal();
    if (const int error = NothingAt(finalPath)) return error;
    std::string fresh;
    int fd = -1;
    if (const int error = CreateFresh(workingPath, fresh, fd)) return error;
    int error = LockRetrying(fd, LOCK_SH | LOCK_NB);
    if (error == 0) error = TakeWorkingName(fresh, workingPath);
    if (error != 0) {
      unlink(fresh.c_str());
      close(fd);
      return error;
    }
    if (const int taken = NothingAt(finalPath)) {
      struct stat held;
      struct stat there;
      if (fstat(fd, &held) == 0 && lstat(workingPath.c_str(), &there) == 0 &&
          SameFile(held, there)) {
        unlink(workingPath.c_str());
      }
      close(fd);
      return taken;
    }
    handle = fd;
    return 0;
  }

  int NameIsFree(const std::string& path) override { return NothingAt(path); }

  int NameFinished(FileHandle handle, const std::string& workingPath,
                   const std::string& finalPath) override {
    struct stat held;
    struct stat there;
    if (fstat(handle, &held) != 0) return errno;
    if (lstat(workingPath.c_str(), &there) != 0) return errno == ENOENT ? ESTALE : errno;
    if (!SameFile(held, there)) return ESTALE;
    return RenameWithoutReplacing(workingPath, finalPath);
  }

  int TakeBackFinishedName(const std::string& finalPath, const std::string& workingPath) override {
    return RenameWithoutReplacing(finalPath, workingPath);
  }

  int Lock(FileHandle handle, ShareLock lock) override {
    if (lock == ShareLock::kNone) return 0;
    return LockRetrying(handle, (lock == ShareLock::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  }

  int Size(FileHandle handle, uint64_t& size) override {
    struct stat info;
    if (fstat(handle, &info) != 0) return errno;
    size = static_cast<uint64_t>(info.st_size);
    return 0;
  }

  int Seek(FileHandle handle, uint64_t offset) override {
    if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return errno;
    return 0;
  }

  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override {
    return ReadUntilFullOrEnd(
        count, got, [&](size_t done) { return read(handle, buffer + done, count - done); });
  }

  int ReadAt(FileHandle handle, uint64_t offset, char* buffer, size_t count, size_t& got) override {
    return ReadUntilFullOrEnd(count, got, [&](size_t done) {
      return pread(handle, buffer + done, count - done, static_cast<off_t>(offset + done));
    });
  }
  bool ReadsAtOffsets() const override { return true; }

  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override {
    written = 0;
    while (written < count) {
      const ssize_t n = write(handle, bytes + written, count - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write that takes nothing and names no error can only mean there is no room.
      if (n == 0) return ENOSPC;
      written += static_cast<size_t>(n);
    }
    return 0;
  }

  int Truncate(FileHandle handle, uint64_t size) override {
    while (ftruncate(handle, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return errno;
    }
    return Seek(handle, size);
  }

  int Close(FileHandle handle) override { return close(handle) == 0 ? 0 : errno; }

  int NameIsRegularFile(const std::string& path, bool& regular) override {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return errno;
    regular = S_ISREG(info.st_mode);
    return 0;
  }

  int OpenFileIsRegular(FileHandle handle, bool& regular) override {
    struct stat info;
    if (fstat(handle, &info) != 0) return errno;
    regular = S_ISREG(info.st_mode);
    return 0;
  }

  int Remove(const std::string& path) override { return unlink(path.c_str()) == 0 ? 0 : errno; }
};

PosixFileSystem& HostFiles() {
  static PosixFileSystem files;
  return files;
}

FileSystem* installed = nullptr;

// The C and POSIX locales name no character set for the bytes of a name: they pass as
// they are, as every program in those locales sees them.
bool LocaleIsPlain() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

FileSystem& TheFileSystem() { return installed != nullptr ? *installed : HostFiles(); }

FileSystem* ReplaceFileSystem(FileSystem* replacement) {
  FileSystem* previous = &TheFileSystem();
  installed = replacement;
  return previous == &HostFiles() ? nullptr : previous;
}

// See docs/behaviour.md, "Slash and backslash both separate folders".
int HostFileName(std::string_view typedName, std::string& hostName) {
  // The trail byte of a double-byte character may be 0x5C, the byte of a backslash; it is
  // part of the character, not a separator.
  std::string separated(typedName);
  for (size_t i = 0; i < separated.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(separated[i]);
    if (IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '\\') {
      separated[i] = '/';
    }
  }
  if (LocaleIsPlain()) {
    hostName = std::move(separated);
    return 0;
  }
  std::optional<std::string> converted = Cp932ToLocale(separated);
  if (!converted) return EILSEQ;
  hostName = std::move(*converted);
  return 0;
}

}  // namespace geoshift
