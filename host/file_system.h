#ifndef GEOSHIFT_HOST_FILE_SYSTEM_H_
#define GEOSHIFT_HOST_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// A file opened through a FileSystem; what the number means is that file system's own.
using FileHandle = int;

// What a sharing code lets other programs do, as an advisory lock held while the file is
// open: a shared lock keeps writers out, an exclusive one keeps everybody out.
enum class ShareLock { kNone, kShared, kExclusive };

// The host's files as the file channels use them. Abstract so tests can put their own in its
// place, and so failures can be injected. Every operation returns 0 or the host's error value
// (errno); names are host names (see HostFileName).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // name against the current folder; the name need not exist.
  virtual int AbsolutePath(const std::string& name, std::string& absolute) = 0;
  // An existing file, read only. A folder is refused.
  virtual int OpenForReading(const std::string& path, FileHandle& handle) = 0;
  // A new file, write only; an existing file of that name is left as it is (EEXIST).
  virtual int CreateNew(const std::string& path, FileHandle& handle) = 0;
  // Takes the lock without waiting; a lock held elsewhere gives EWOULDBLOCK.
  virtual int Lock(FileHandle handle, ShareLock lock) = 0;
  virtual int Size(FileHandle handle, uint64_t& size) = 0;
  virtual int Seek(FileHandle handle, uint64_t offset) = 0;
  // Up to count bytes; fewer only at the end of the file. A read that fails tells in got
  // how many bytes it gave before the failure.
  virtual int Read(FileHandle handle, char* buffer, size_t count, size_t& got) = 0;
  // The same from offset, leaving the file pointer where it is (for processes that share
  // it); ENOSYS, and ReadsAtOffsets false, for a file system that cannot.
  virtual int ReadAt(FileHandle /*handle*/, uint64_t /*offset*/, char* /*buffer*/, size_t /*count*/,
                     size_t& got) {
    got = 0;
    return ENOSYS;
  }
  virtual bool ReadsAtOffsets() const { return false; }
  // All count bytes, or an error with written telling how many reached the file.
  virtual int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) = 0;
  // Cuts a file open for writing to its first size bytes and puts the file pointer there.
  virtual int Truncate(FileHandle handle, uint64_t size) = 0;
  virtual int Close(FileHandle handle) = 0;
  // Whether the name leads (links followed) to a regular file rather than a folder, a
  // device, a named pipe or a socket; ENOENT when it leads nowhere. Nothing is opened. A
  // file system that cannot tell says so (ENOSYS).
  virtual int NameIsRegularFile(const std::string& /*path*/, bool& /*regular*/) { return ENOSYS; }
  // Whether the open file is a regular file. A file system whose files are all regular
  // ones need not say.
  virtual int OpenFileIsRegular(FileHandle /*handle*/, bool& regular) {
    regular = true;
    return 0;
  }
  // Removes a file this program created and could not complete. A file system that cannot
  // remove files leaves it (ENOSYS).
  virtual int Remove(const std::string& /*path*/) { return ENOSYS; }

  // 0 when nothing is at path, EEXIST when something is (a link that leads nowhere too), else
  // the error that keeps the path from being looked at. A file system that cannot tell says
  // so (ENOSYS).
  virtual int NameIsFree(const std::string& /*path*/) { return ENOSYS; }
  // A new file, write only, that is to be named finalPath only once it is complete and
  // until then is named workingPath, held with a shared lock from its first moment. EEXIST
  // when anything (a link included) is at finalPath; EWOULDBLOCK when another run holds the
  // file at workingPath; whatever else is there (an earlier run's file, a link, a named pipe)
  // is replaced by a rename, never opened for writing or followed. A file system without
  // names of its own creates the file at finalPath at once, as CreateNew does.
  virtual int CreateUnfinished(const std::string& finalPath, const std::string& /*workingPath*/,
                               FileHandle& handle) {
    return CreateNew(finalPath, handle);
  }
  // Gives the file open as handle, created by CreateUnfinished and still named workingPath,
  // the name finalPath in one step that never replaces anything there (EEXIST); ESTALE when
  // workingPath no longer names that file. Nothing to do for a file system whose files
  // have their final names from the start.
  virtual int NameFinished(FileHandle /*handle*/, const std::string& /*workingPath*/,
                           const std::string& /*finalPath*/) {
    return 0;
  }
  // Takes a name given by NameFinished back to workingPath (the file could not be closed
  // whole after all), never replacing anything there.
  virtual int TakeBackFinishedName(const std::string& /*finalPath*/,
                                   const std::string& /*workingPath*/) {
    return 0;
  }
};

// The file system in use: the host's own unless a replacement was installed.
FileSystem& TheFileSystem();
// Installs replacement (nullptr: the host's own again) and returns the one it replaces
// (nullptr when that was the host's own), so that installing the result restores it.
FileSystem* ReplaceFileSystem(FileSystem* replacement);

// A file name as typed (code page 932, '\' or '/' between folders) as the host spells it:
// separators made '/', the bytes converted to the locale's character set (left as they are
// in the C and POSIX locales). Returns 0, or EILSEQ when the name cannot be converted.
int HostFileName(std::string_view typedName, std::string& hostName);
// A typed name as the host spells it (HostFileName), made absolute by the file system in
// use; 0 or the host error.
int HostPathOfTypedName(std::string_view typedName, std::string& path);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_FILE_SYSTEM_H_
