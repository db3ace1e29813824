/*
 * Writes a document under a working name, then gives it its final name, returning the first error
 * met.
 */
#include "drawing/picture_file.h"

#include "files/channels.h"
#include "host/file_system.h"

namespace geoshift {

int WritePictureFile(const std::string& hostPath, std::string_view document) {
  FileSystem& files = TheFileSystem();
  const std::string workingPath = hostPath + std::string(kUnfinishedSuffix);
  FileHandle handle = -1;
  if (const int error = files.CreateUnfinished(hostPath, workingPath, handle)) return error;
  size_t written = 0;
  int error = files.Write(handle, document.data(), document.size(), written);
  bool named = false;
  if (error == 0) {
    error = files.NameFinished(handle, workingPath, hostPath);
    named = error == 0;
  }
  // Closed even after a failure, whose error is kept over the close's own.
  const int closeError = files.Close(handle);
  if (error == 0) error = closeError;
  // A close can fail after the naming, when the file stands at hostPath.
  if (error != 0) files.Remove(named ? hostPath : workingPath);
  return error;
}

}  // namespace geoshift
