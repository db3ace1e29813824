#ifndef GEOSHIFT_FUZZ_MEMORY_FILE_SYSTEM_H_
#define GEOSHIFT_FUZZ_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace geoshift::fuzzing {

// Files held in memory, so a fuzz run touches no disk and every run starts from the files
// it was given. Reads may be cut into pieces of chosen sizes: a host read is allowed to
// deliver fewer bytes than asked for, and where those cuts fall must never change a line.
class MemoryFileSystem : public FileSystem {
 public:
  // Absolute path to bytes. Names given without a leading '/' lie in kCurrentFolder.
  std::map<std::string, std::string> files;
  // The most each successive read delivers, used in turn; empty: as much as asked for.
  std::vector<size_t> readPieces;

  static constexpr const char* kCurrentFolder = "/memory";

  // Forgets every file, every open handle and the pieces.
  void Reset();
  static std::string PathOf(const std::string& name);

  int AbsolutePath(const std::string& name, std::string& absolute) override;
  int OpenForReading(const std::string& path, FileHandle& handle) override;
  int CreateNew(const std::string& path, FileHandle& handle) override;
  int Lock(FileHandle handle, ShareLock lock) override;
  int Size(FileHandle handle, uint64_t& size) override;
  int Seek(FileHandle handle, uint64_t offset) override;
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override;
  int Truncate(FileHandle handle, uint64_t size) override;
  int Close(FileHandle handle) override;

  // Handles still open: a run that ends must have closed every file it opened.
  size_t OpenHandles() const { return open_.size(); }

 private:
  struct OpenFile {
    std::string path;
    uint64_t offset = 0;
    bool writable = false;
  };
  OpenFile* Find(FileHandle handle);

  std::map<FileHandle, OpenFile> open_;
  FileHandle nextHandle_ = 3;
  size_t nextPiece_ = 0;
};

}  // namespace geoshift::fuzzing

#endif  // GEOSHIFT_FUZZ_MEMORY_FILE_SYSTEM_H_
