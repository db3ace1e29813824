#include "host/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>

#include "host/charset.h"
#include "host/retrying_calls.h"
#include "host/seam_replacement.h"
#include "host/unfinished_file.h"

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

// A file that outgrows the file-size limit (ulimit -f) is refused by the write with EFBIG, a
// full disk for this file, instead of SIGXFSZ ending the process unreported. For the rest of
// the process: the closing byte is written after the console is gone.
// See docs/behaviour.md, "A file-size limit is a full disk".
void IgnoreFileSizeSignal() {
  static const bool limitSignalIgnored = (signal(SIGXFSZ, SIG_IGN), true);
  (void)limitSignalIgnored;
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

  int CreateUnfinished(const std::string& finalPath, const std::string& workingPath,
                       FileHandle& handle) override {
    IgnoreFileSizeSignal();
    return CreateUnfinishedFile(finalPath, workingPath, handle);
  }

  int NameIsFree(const std::string& path) override { return NothingAt(path); }

  int NameFinished(FileHandle handle, const std::string& workingPath,
                   const std::string& finalPath) override {
    return NameFinishedFile(handle, workingPath, finalPath);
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

SeamReplacement<FileSystem> replacement;

// The C and POSIX locales name no character set for the bytes of a name: they pass as
// they are, as every program in those locales sees them.
bool LocaleIsPlain() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

FileSystem& TheFileSystem() {
  FileSystem* installed = replacement.Installed();
  return installed != nullptr ? *installed : HostFiles();
}

FileSystem* ReplaceFileSystem(FileSystem* files) { return replacement.Replace(files); }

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

int HostPathOfTypedName(std::string_view typedName, std::string& path) {
  std::string hostName;
  if (const int error = HostFileName(typedName, hostName)) return error;
  return TheFileSystem().AbsolutePath(hostName, path);
}

}  // namespace geoshift
