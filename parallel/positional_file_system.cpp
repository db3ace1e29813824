/*
 * Keeps a read offset per handle and passes it to the host's ReadAt, so Seek only sets a number.
 * Writes, whatever their handle, gather in memory: in the caller's room until one does not fit,
 * then in spilled_ until WriteInto starts afresh.
 */
#include "parallel/positional_file_system.h"

#include <cstring>
#include <new>

namespace geoshift {

void PositionalFileSystem::WriteInto(char* room, size_t capacity) {
  room_ = room;
  roomCapacity_ = room != nullptr ? capacity : 0;
  roomUsed_ = 0;
  inRoom_ = true;
  spilled_.clear();
}

int PositionalFileSystem::Seek(FileHandle handle, uint64_t offset) {
  if (handle < 0) return EBADF;
  const size_t at = static_cast<size_t>(handle);
  if (offsets_.size() <= at) offsets_.resize(at + 1, 0);
  offsets_[at] = offset;
  return 0;
}

int PositionalFileSystem::Read(FileHandle handle, char* buffer, size_t count, size_t& got) {
  got = 0;
  if (handle < 0) return EBADF;
  const size_t at = static_cast<size_t>(handle);
  if (offsets_.size() <= at) offsets_.resize(at + 1, 0);
  const int error = host_.ReadAt(handle, offsets_[at], buffer, count, got);
  // A failed read leaves the offset where it was, so the same bytes can be asked for again.
  if (error == 0) offsets_[at] += got;
  return error;
}

int PositionalFileSystem::Write(FileHandle, const char* bytes, size_t count, size_t& written) {
  written = 0;
  // roomUsed_ never exceeds roomCapacity_, so the subtraction cannot wrap: with 8 of 10 bytes
  // used, a write of 3 spills and spilled_ then holds all 11.
  if (inRoom_ && count <= roomCapacity_ - roomUsed_) {
    if (count != 0) std::memcpy(room_ + roomUsed_, bytes, count);
    roomUsed_ += count;
    written = count;
    return 0;
  }
  try {
    // The room is too small for this chunk: all of it goes on in memory of its own.
    if (inRoom_) spilled_.assign(room_ != nullptr ? room_ : "", roomUsed_);
    // Cleared only after the copy succeeded: if that runs out of memory, the room still holds the
    // output.
    inRoom_ = false;
    spilled_.append(bytes, count);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  written = count;
  return 0;
}

}  // namespace geoshift
