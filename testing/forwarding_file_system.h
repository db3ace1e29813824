#ifndef GEOSHIFT_TESTING_FORWARDING_FILE_SYSTEM_H_
#define GEOSHIFT_TESTING_FORWARDING_FILE_SYSTEM_H_

// For tests only: a file system that hands the channels' operations (names, opens and the
// new file's naming, the lock, sizes, reads through the file pointer, writes, truncation,
// the close) to the file system in use when it was made, so that a test's own file system
// overrides only what it changes. What it does not hand on keeps FileSystem's defaults.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/file_system.h"

namespace geoshift {

class ForwardingFileSystem : public FileSystem {
 public:
  int AbsolutePath(const std::string& name, std::string& absolute) override {
    return host_->AbsolutePath(name, absolute);
  }
  int OpenForReading(const std::string& path, FileHandle& handle) override {
    return host_->OpenForReading(path, handle);
  }
  int CreateNew(const std::string& path, FileHandle& handle) override {
    return host_->CreateNew(path, handle);
  }
  int CreateUnfinished(const std::string& finalPath, const std::string& workingPath,
                       FileHandle& handle) override {
    return host_->CreateUnfinished(finalPath, workingPath, handle);
  }
  int NameIsFree(const std::string& path) override { return host_->NameIsFree(path); }
  int NameFinished(FileHandle handle, const std::string& workingPath,
                   const std::string& finalPath) override {
    return host_->NameFinished(handle, workingPath, finalPath);
  }
  int TakeBackFinishedName(const std::string& finalPath, const std::string& workingPath) override {
    return host_->TakeBackFinishedName(finalPath, workingPath);
  }
  int Lock(FileHandle handle, ShareLock lock) override { return host_->Lock(handle, lock); }
  int Size(FileHandle handle, uint64_t& size) override { return host_->Size(handle, size); }
  int Seek(FileHandle handle, uint64_t offset) override { return host_->Seek(handle, offset); }
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override {
    return host_->Read(handle, buffer, count, got);
  }
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override {
    return host_->Write(handle, bytes, count, written);
  }
  int Truncate(FileHandle handle, uint64_t size) override { return host_->Truncate(handle, size); }
  int Close(FileHandle handle) override { return host_->Close(handle); }

 protected:
  FileSystem* const host_ = &TheFileSystem();
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_FORWARDING_FILE_SYSTEM_H_
