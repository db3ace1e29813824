/*
 * Wraps the file system in use and passes calls on to it, making chosen ones fail so that a test
 * can see how the program copes. An object works in one of two modes: a plan counts calls of one
 * operation in Fails, while a bad spot cuts a transfer short in BeforeSpot. Both modes end in
 * NoteFailure, and the caller stores the offset or byte counts of the first failure. Those records
 * rely on a position kept per open handle, which opens, seeks, reads, writes, truncations and
 * closes keep up to date.
 */
#include "tests/countdown_file_system.h"

#include <algorithm>

#include "core/run_state.h"

namespace geoshift::testing {

const char* FileOperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kLock:
      return "lock";
    case FileOperation::kSize:
      return "size";
    case FileOperation::kSeek:
      return "seek";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kTruncate:
      return "truncate";
    case FileOperation::kClose:
      return "close";
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // when a new operation has no name here.
  return "?";
}

// Members are initialized in the order the class declares them, so host_ takes the current file
// system before replaced_ installs this one. In the other order host_ could point back at this
// object and calls would recurse.
CountdownFileSystem::CountdownFileSystem(const Plan& plan)
    : plan_(plan), host_(&TheFileSystem()), replaced_(ReplaceFileSystem(this)) {}

// A plan that never counts down: no call is ever of its operation.
CountdownFileSystem::CountdownFileSystem(const BadSpot& spot)
    : plan_{FileOperation::kTruncate, 0, false, spot.hostError},
      spot_(true),
      badSpot_(spot),
      host_(&TheFileSystem()),
      replaced_(ReplaceFileSystem(this)) {}

// Puts back what the constructor displaced, so nested instances must be destroyed in reverse order
// of creation.
CountdownFileSystem::~CountdownFileSystem() { ReplaceFileSystem(replaced_); }

bool CountdownFileSystem::Fails(FileOperation operation) {
  if (spot_ || operation != plan_.operation) return false;
  ++calls_;
  // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless the plan is
  // persistent.
  const bool fails = calls_ == plan_.failAt || (plan_.persistent && calls_ > plan_.failAt);
  if (fails) NoteFailure();
  return fails;
}

void CountdownFileSystem::NoteFailure() {
  // The post-increment lets only the first failure record its statement, while failures_ goes on
  // counting.
  if (failures_++ == 0) failedStatement_ = TheRunState().statementNumber;
}

size_t CountdownFileSystem::BeforeSpot(FileOperation operation, uint64_t offset,
                                       size_t count) const {
  if (!spot_ || operation != badSpot_.operation) return count;
  // Also keeps the unsigned subtraction below from wrapping around.
  if (offset >= badSpot_.offset) return 0;
  // With the spot at 100, a call for 50 bytes from 80 may move 20. The minimum never exceeds
  // count, so the cast loses nothing.
  return static_cast<size_t>(std::min<uint64_t>(count, badSpot_.offset - offset));
}

int CountdownFileSystem::AbsolutePath(const std::string& name, std::string& absolute) {
  return host_->AbsolutePath(name, absolute);
}

int CountdownFileSystem::OpenForReading(const std::string& path, FileHandle& handle) {
  if (Fails(FileOperation::kOpen)) return plan_.hostError;
  const int error = host_->OpenForReading(path, handle);
  if (error == 0) offsets_[handle] = 0;
  return error;
}

int CountdownFileSystem::CreateNew(const std::string& path, FileHandle& handle) {
  if (Fails(FileOperation::kOpen)) return plan_.hostError;
  const int error = host_->CreateNew(path, handle);
  if (error == 0) offsets_[handle] = 0;
  return error;
}

int CountdownFileSystem::CreateUnfinished(const std::string& finalPath,
                                          const std::string& workingPath, FileHandle& handle) {
  if (Fails(FileOperation::kOpen)) return plan_.hostError;
  const int error = host_->CreateUnfinished(finalPath, workingPath, handle);
  if (error == 0) offsets_[handle] = 0;
  return error;
}

int CountdownFileSystem::NameIsFree(const std::string& path) { return host_->NameIsFree(path); }

int CountdownFileSystem::NameFinished(FileHandle handle, const std::string& workingPath,
                                      const std::string& finalPath) {
  return host_->NameFinished(handle, workingPath, finalPath);
}

int CountdownFileSystem::TakeBackFinishedName(const std::string& finalPath,
                                              const std::string& workingPath) {
  return host_->TakeBackFinishedName(finalPath, workingPath);
}

int CountdownFileSystem::Lock(FileHandle handle, ShareLock lock) {
  if (Fails(FileOperation::kLock)) return plan_.hostError;
  return host_->Lock(handle, lock);
}

int CountdownFileSystem::Size(FileHandle handle, uint64_t& size) {
  if (Fails(FileOperation::kSize)) {
    // Fails has already counted this failure, so 1 means the first one.
    if (failures_ == 1) writtenBeforeFailure_ = written_;
    return plan_.hostError;
  }
  return host_->Size(handle, size);
}

int CountdownFileSystem::Seek(FileHandle handle, uint64_t offset) {
  if (Fails(FileOperation::kSeek)) {
    // The target is recorded, but the tracked position stays where it was.
    if (failures_ == 1) failedReadOffset_ = offset;
    return plan_.hostError;
  }
  const int error = host_->Seek(handle, offset);
  if (error == 0) offsets_[handle] = offset;
  return error;
}

int CountdownFileSystem::Read(FileHandle handle, char* buffer, size_t count, size_t& got) {
  if (Fails(FileOperation::kRead)) {
    if (failures_ == 1) failedReadOffset_ = offsets_[handle];
    got = 0;
    return plan_.hostError;
  }
  // Taken before the read, because the position moves on below.
  const uint64_t at = offsets_[handle];
  const size_t allowed = BeforeSpot(FileOperation::kRead, at, count);
  const int error = host_->Read(handle, buffer, allowed, got);
  offsets_[handle] += got;
  bytesRead_ += got;
  // An error of the host's own goes back uncounted. A read ending exactly at the spot still
  // succeeds, and the next one, allowed 0 bytes, fails.
  if (error != 0 || allowed == count) return error;
  if (failures_ == 0) failedReadOffset_ = at + got;
  NoteFailure();
  return badSpot_.hostError;
}

int CountdownFileSystem::ReadAt(FileHandle handle, uint64_t offset, char* buffer, size_t count,
                                size_t& got) {
  // Leaves the countdown, the tracked position and bytesRead_ alone, since the offset comes with
  // the call.
  const size_t allowed = BeforeSpot(FileOperation::kRead, offset, count);
  const int error = host_->ReadAt(handle, offset, buffer, allowed, got);
  if (error != 0 || allowed == count) return error;
  if (failures_ == 0) failedReadOffset_ = offset + got;
  NoteFailure();
  return badSpot_.hostError;
}

int CountdownFileSystem::Write(FileHandle handle, const char* bytes, size_t count,
                               size_t& written) {
  if (Fails(FileOperation::kWrite)) {
    if (failures_ == 1) {
      writtenBeforeFailure_ = written_;
      failedWriteSize_ = count;
    }
    written = 0;
    return plan_.hostError;
  }
  const size_t allowed = BeforeSpot(FileOperation::kWrite, offsets_[handle], count);
  const int error = host_->Write(handle, bytes, allowed, written);
  written_ += written;
  offsets_[handle] += written;
  if (error != 0 || allowed == count) return error;
  // Tested before NoteFailure counts this failure, so 0 means the first here, where the countdown
  // branch tests for 1.
  if (failures_ == 0) {
    writtenBeforeFailure_ = written_;
    // What remained after the part that fitted: 50 bytes from 80 with the spot at 100 write 20 and
    // leave 30.
    failedWriteSize_ = count - written;
  }
  NoteFailure();
  return badSpot_.hostError;
}

int CountdownFileSystem::Truncate(FileHandle handle, uint64_t size) {
  if (Fails(FileOperation::kTruncate)) return plan_.hostError;
  const int error = host_->Truncate(handle, size);
  if (error == 0) written_ = offsets_[handle] = size;  // the program writes one file
  return error;
}

int CountdownFileSystem::Close(FileHandle handle) {
  const bool fails = Fails(FileOperation::kClose);
  // Forgotten even when the close is to fail, as the host file is closed regardless and its handle
  // value may come back for another file.
  offsets_.erase(handle);
  const int error = host_->Close(handle);
  return fails ? plan_.hostError : error;
}

int CountdownFileSystem::Remove(const std::string& path) { return host_->Remove(path); }

int CountdownFileSystem::NameIsRegularFile(const std::string& path, bool& regular) {
  return host_->NameIsRegularFile(path, regular);
}

int CountdownFileSystem::OpenFileIsRegular(FileHandle handle, bool& regular) {
  return host_->OpenFileIsRegular(handle, regular);
}

}  // namespace geoshift::testing
