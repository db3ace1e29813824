#ifndef GEOSHIFT_TESTS_COUNTDOWN_FILE_SYSTEM_H_
#define GEOSHIFT_TESTS_COUNTDOWN_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "host/file_system.h"

namespace geoshift::testing {

// The kinds of host file operation a countdown can fail.
enum class FileOperation { kOpen, kLock, kSize, kSeek, kRead, kWrite, kTruncate, kClose };

const char* FileOperationName(FileOperation operation);

// The host's files with one kind of operation failing by countdown: the failAt-th call of
// that kind (counted from 1) fails with hostError, and with persistent every later call
// of the kind fails too. A failed open opens nothing, a failed read or write moves no byte,
// and a failed close still releases the file, as close(2) does. Installed as the file
// system in use for as long as it lives.
class CountdownFileSystem final : public FileSystem {
 public:
  struct Plan {
    FileOperation operation;
    int failAt;
    bool persistent;
    int hostError;
  };

  // In place of a countdown, a bad spot: every read or every write (operation) that
  // reaches byte `offset` of a file moves the bytes before it and then fails with hostError,
  // as a disk with a damaged or a full place does, however the calls are split. It holds
  // for the reads at offsets of their own as well, so it carries into the forked processes
  // of a chunked conversion (where a countdown would count apart).
  struct BadSpot {
    FileOperation operation;
    uint64_t offset;
    int hostError;
  };

  explicit CountdownFileSystem(const Plan& plan);
  explicit CountdownFileSystem(const BadSpot& spot);
  ~CountdownFileSystem() override;
  CountdownFileSystem(const CountdownFileSystem&) = delete;
  CountdownFileSystem& operator=(const CountdownFileSystem&) = delete;

  int AbsolutePath(const std::string& name, std::string& absolute) override;
  int OpenForReading(const std::string& path, FileHandle& handle) override;
  int CreateNew(const std::string& path, FileHandle& handle) override;
  // Counted as an open.
  int CreateUnfinished(const std::string& finalPath, const std::string& workingPath,
                       FileHandle& handle) override;
  // Never fail by the countdown: they only name files the program created.
  int NameIsFree(const std::string& path) override;
  int NameFinished(FileHandle handle, const std::string& workingPath,
                   const std::string& finalPath) override;
  int TakeBackFinishedName(const std::string& finalPath, const std::string& workingPath) override;
  int Lock(FileHandle handle, ShareLock lock) override;
  int Size(FileHandle handle, uint64_t& size) override;
  int Seek(FileHandle handle, uint64_t offset) override;
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override;
  int ReadAt(FileHandle handle, uint64_t offset, char* buffer, size_t count, size_t& got) override;
  bool ReadsAtOffsets() const override { return spot_ && host_->ReadsAtOffsets(); }
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override;
  int Truncate(FileHandle handle, uint64_t size) override;
  int Close(FileHandle handle) override;
  // Never fails by the countdown: only a file the program created and gave up is removed.
  int Remove(const std::string& path) override;
  // Never fail by the countdown either: they only tell what a name or a file is.
  int NameIsRegularFile(const std::string& path, bool& regular) override;
  int OpenFileIsRegular(FileHandle handle, bool& regular) override;

  // Whether the countdown ran out, and what the program was doing at the first failure.
  bool Failed() const { return failures_ > 0; }
  uint16_t failedStatement() const { return failedStatement_; }
  // For a failed write, or a failed size (which a write-out asks first): the bytes the file
  // took before it; for a failed write, how many the failed call was to write.
  size_t writtenBeforeFailure() const { return writtenBeforeFailure_; }
  size_t failedWriteSize() const { return failedWriteSize_; }
  // For a failed read or seek: the offset in the file where it was to start.
  uint64_t failedReadOffset() const { return failedReadOffset_; }
  // The bytes this process read through the file pointer (not at offsets of their own).
  uint64_t bytesRead() const { return bytesRead_; }

 private:
  // Counts the call; true when this one is to fail.
  bool Fails(FileOperation operation);
  // The first failure's statement is noted.
  void NoteFailure();
  // How many of count bytes from offset a call of the operation may move before the bad
  // spot (all of them without one).
  size_t BeforeSpot(FileOperation operation, uint64_t offset, size_t count) const;

  Plan plan_;
  bool spot_ = false;
  BadSpot badSpot_{};
  FileSystem* host_;
  FileSystem* replaced_;
  int calls_ = 0;
  int failures_ = 0;
  uint16_t failedStatement_ = 0;
  size_t written_ = 0;
  size_t writtenBeforeFailure_ = 0;
  size_t failedWriteSize_ = 0;
  uint64_t failedReadOffset_ = 0;
  uint64_t bytesRead_ = 0;
  std::map<FileHandle, uint64_t> offsets_;  // where each file's host pointer stands
};

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_COUNTDOWN_FILE_SYSTEM_H_
