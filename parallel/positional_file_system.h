#ifndef GEOSHIFT_PARALLEL_POSITIONAL_FILE_SYSTEM_H_
#define GEOSHIFT_PARALLEL_POSITIONAL_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace geoshift {

// The file system of a forked chunk process: reads at offsets of its own through the
// host's ReadAt, so the file pointer it shares with its parent is never moved, and writes
// gathered in memory instead of the file: into the room given (a chunk's shared slot) while
// they fit, else into memory of its own. Everything else is the host's.
class PositionalFileSystem : public FileSystem {
 public:
  explicit PositionalFileSystem(FileSystem& host) : host_(host) {}
  int AbsolutePath(const std::string& name, std::string& absolute) override {
    return host_.AbsolutePath(name, absolute);
  }
  int OpenForReading(const std::string& path, FileHandle& handle) override {
    return host_.OpenForReading(path, handle);
  }
  int CreateNew(const std::string&, FileHandle&) override { return EROFS; }
  int Lock(FileHandle, ShareLock) override { return 0; }
  // Only the output's size is asked for once the process runs: what it wrote so far.
  int Size(FileHandle, uint64_t& size) override {
    size = Output().size();
    return 0;
  }
  int Seek(FileHandle handle, uint64_t offset) override;
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override;
  int Truncate(FileHandle, uint64_t) override { return 0; }
  int Close(FileHandle) override { return 0; }

  // What is written from now on goes to the room's `capacity` bytes first; what was written
  // before is forgotten.
  void WriteInto(char* room, size_t capacity);
  // Every byte written since, in order; and whether they all lie in the room.
  std::string_view Output() const {
    return inRoom_ ? std::string_view(room_, roomUsed_) : std::string_view(spilled_);
  }
  bool InRoom() const { return inRoom_; }
  // The bytes written when they did not fit the room, taken away.
  std::string TakeSpilled() { return std::move(spilled_); }

 private:
  FileSystem& host_;
  std::vector<uint64_t> offsets_;  // by handle
  char* room_ = nullptr;
  size_t roomCapacity_ = 0;
  size_t roomUsed_ = 0;
  bool inRoom_ = true;
  std::string spilled_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_POSITIONAL_FILE_SYSTEM_H_
