/*
 * Answers the host's file calls from a map of path to bytes, returning 0 or an errno value. An
 * open handle holds a path, an offset and whether it writes; the bytes are looked up by path on
 * each call, so handles on one file share its content but not their position.
 */
#include "fuzz/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace geoshift::fuzzing {

// Handle numbers keep counting, so a handle from an earlier run gets EBADF, not a new file.
void MemoryFileSystem::Reset() {
  files.clear();
  readPieces.clear();
  open_.clear();
  nextPiece_ = 0;
}

std::string MemoryFileSystem::PathOf(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(kCurrentFolder) + "/" + name;
}

int MemoryFileSystem::AbsolutePath(const std::string& name, std::string& absolute) {
  absolute = PathOf(name);
  return 0;
}

int MemoryFileSystem::OpenForReading(const std::string& path, FileHandle& handle) {
  if (files.find(path) == files.end()) return ENOENT;
  handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0, false};
  return 0;
}

int MemoryFileSystem::CreateNew(const std::string& path, FileHandle& handle) {
  if (files.find(path) != files.end()) return EEXIST;
  files[path];
  handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0, true};
  return 0;
}

// No lock is recorded; any mode succeeds on an open handle.
int MemoryFileSystem::Lock(FileHandle handle, ShareLock) { return Find(handle) ? 0 : EBADF; }

int MemoryFileSystem::Size(FileHandle handle, uint64_t& size) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return EBADF;
  size = files[file->path].size();
  return 0;
}

int MemoryFileSystem::Seek(FileHandle handle, uint64_t offset) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return EBADF;
  file->offset = offset;
  return 0;
}

int MemoryFileSystem::Read(FileHandle handle, char* buffer, size_t count, size_t& got) {
  got = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr || file->writable) return EBADF;
  const std::string& bytes = files[file->path];
  // At or past the end is success with 0 bytes, and the subtraction below cannot wrap.
  if (file->offset >= bytes.size()) return 0;
  size_t n = std::min<uint64_t>(count, bytes.size() - file->offset);
  if (!readPieces.empty()) {
    // A piece of 0 would read as the end of the file, which a short read never is.
    const size_t piece = std::max<size_t>(1, readPieces[nextPiece_++ % readPieces.size()]);
    // With pieces 3 and 1, a 5-byte file read 10 at a time arrives as 3, 1, 1, then 0.
    n = std::min(n, piece);
  }
  std::memcpy(buffer, bytes.data() + file->offset, n);
  file->offset += n;
  got = n;
  return 0;
}

int MemoryFileSystem::Write(FileHandle handle, const char* bytes, size_t count, size_t& written) {
  written = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr || !file->writable) return EBADF;
  std::string& content = files[file->path];
  // Grows but never shrinks: 4 bytes at offset 2 of a 3-byte file leave 6. A gap before the offset
  // fills with zeros.
  if (content.size() < file->offset + count) content.resize(file->offset + count);
  std::memcpy(content.data() + file->offset, bytes, count);
  file->offset += count;
  written = count;
  return 0;
}

int MemoryFileSystem::Truncate(FileHandle handle, uint64_t size) {
  OpenFile* file = Find(handle);
  if (file == nullptr || !file->writable) return EBADF;
  files[file->path].resize(size);
  // The next write continues at the new end.
  file->offset = size;
  return 0;
}

int MemoryFileSystem::Close(FileHandle handle) { return open_.erase(handle) == 1 ? 0 : EBADF; }

// The pointer holds until that handle is closed or Reset runs.
MemoryFileSystem::OpenFile* MemoryFileSystem::Find(FileHandle handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

}  // namespace geoshift::fuzzing
