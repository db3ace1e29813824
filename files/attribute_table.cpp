#include "files/attribute_table.h"

#include <cerrno>
#include <memory>

#include "files/channels.h"
#include "files/extension_spellings.h"
#include "files/host_errors.h"
#include "host/file_system.h"

namespace geoshift {

namespace {

constexpr size_t kCopyBlock = 65536;

TableCopy Failed(int hostError, HostOperation operation, std::string_view name) {
  return TableCopy{ErrorForHostError(hostError, operation), std::string(name)};
}

// A table that no copy could take whole: a device gives bytes for ever, a named pipe
// what a writer happens to send. Refused as the channels refuse a device's name.
// See docs/behaviour.md, "A .mid that is no regular file is refused".
TableCopy NotAFile(std::string_view name) { return TableCopy{kBadFileName, std::string(name)}; }

// Copies every byte of from into to; 0 or the host error, with the operation it failed in.
int CopyBytes(FileHandle from, FileHandle to, HostOperation& operation) {
  FileSystem& files = TheFileSystem();
  const std::unique_ptr<char[]> block = std::make_unique<char[]>(kCopyBlock);
  for (;;) {
    size_t got = 0;
    operation = HostOperation::kRead;
    if (const int error = files.Read(from, block.get(), kCopyBlock, got)) return error;
    if (got == 0) return 0;
    size_t written = 0;
    operation = HostOperation::kWrite;
    if (const int error = files.Write(to, block.get(), got, written)) return error;
  }
}

}  // namespace

TableCopy CopyAttributeTable(std::string_view base, std::string_view suffix,
                             std::string_view newName) {
  FileSystem& files = TheFileSystem();
  FileHandle from = -1;
  std::string fromName;
  for (const std::string& spelling : ExtensionSpellings(suffix)) {
    const std::string name = std::string(base) + spelling;
    std::string path;
    int error = HostPathOfTypedName(name, path);
    if (error == 0) error = files.OpenForReading(path, from);
    // A name that is not there is no table; anything else is a failure.
    if (error == ENOENT || error == ENOTDIR) continue;
    if (error == EISDIR) return NotAFile(name);
    if (error != 0) return Failed(error, HostOperation::kOpen, name);
    // Judged on the file that was opened, so that nothing put in its place since the
    // start of the run slips through.
    bool regular = false;
    error = files.OpenFileIsRegular(from, regular);
    if (error != 0 || !regular) {
      files.Close(from);
      return error != 0 ? Failed(error, HostOperation::kOpen, name) : NotAFile(name);
    }
    fromName = name;
    break;
  }
  if (fromName.empty()) return {};

  // Written under a working name and named newName only once it is whole, so that a copy
  // cut short (the process killed) never stands as the table.
  // See docs/behaviour.md, "The final name only for a finished map".
  std::string toPath;
  FileHandle to = -1;
  int error = HostPathOfTypedName(newName, toPath);
  const std::string workingPath = toPath + std::string(kUnfinishedSuffix);
  if (error == 0) error = files.CreateUnfinished(toPath, workingPath, to);
  if (error != 0) {
    files.Close(from);
    return Failed(error, HostOperation::kOpen, newName);
  }
  HostOperation operation = HostOperation::kRead;
  error = CopyBytes(from, to, operation);
  files.Close(from);
  bool named = false;
  if (error == 0) {
    operation = HostOperation::kWrite;
    error = files.NameFinished(to, workingPath, toPath);
    named = error == 0;
  }
  const int closeError = files.Close(to);
  if (error == 0 && closeError != 0) error = closeError;
  if (error == 0) return {};
  files.Remove(named ? toPath : workingPath);
  return Failed(error, operation,
                operation == HostOperation::kRead ? fromName : std::string(newName));
}

bool NameIsTaken(std::string_view typedName) {
  std::string path;
  return HostPathOfTypedName(typedName, path) == 0 && TheFileSystem().NameIsFree(path) == EEXIST;
}

std::string AttributeTableThatIsNoFile(std::string_view base, std::string_view suffix) {
  FileSystem& files = TheFileSystem();
  for (const std::string& spelling : ExtensionSpellings(suffix)) {
    const std::string name = std::string(base) + spelling;
    std::string path;
    bool regular = false;
    int error = HostPathOfTypedName(name, path);
    if (error == 0) error = files.NameIsRegularFile(path, regular);
    if (error == ENOENT || error == ENOTDIR) continue;
    // Whatever else keeps the name from being judged is the copy's to report.
    if (error != 0 || regular) return {};
    return name;
  }
  return {};
}

}  // namespace geoshift
