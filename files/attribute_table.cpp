#include "files/attribute_table.h"

#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

#include "files/channels.h"
#include "files/host_errors.h"
#include "host/file_system.h"

namespace geoshift {

namespace {

constexpr size_t kCopyBlock = 65536;

// The suffix as given, then every other spelling of its letters' cases.
std::vector<std::string> Spellings(std::string_view suffix) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::isalpha(static_cast<unsigned char>(suffix[i]))) letters.push_back(i);
  }
  std::vector<std::string> spellings{std::string(suffix)};
  for (unsigned mask = 1; mask < (1u << letters.size()); ++mask) {
    std::string spelling(suffix);
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      if ((mask >> bit) & 1u) {
        char& c = spelling[letters[bit]];
        c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c))
                                  : std::toupper(static_cast<unsigned char>(c)));
      }
    }
    spellings.push_back(std::move(spelling));
  }
  return spellings;
}

// The host's absolute path of a typed name, or the host error.
int HostPath(std::string_view typedName, std::string& path) {
  std::string hostName;
  if (const int error = HostFileName(typedName, hostName)) return error;
  return TheFileSystem().AbsolutePath(hostName, path);
}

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
  for (const std::string& spelling : Spellings(suffix)) {
    const std::string name = std::string(base) + spelling;
    std::string path;
    int error = HostPath(name, path);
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
  int error = HostPath(newName, toPath);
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
  return HostPath(typedName, path) == 0 && TheFileSystem().NameIsFree(path) == EEXIST;
}

std::string AttributeTableThatIsNoFile(std::string_view base, std::string_view suffix) {
  FileSystem& files = TheFileSystem();
  for (const std::string& spelling : Spellings(suffix)) {
    const std::string name = std::string(base) + spelling;
    std::string path;
    bool regular = false;
    int error = HostPath(name, path);
    if (error == 0) error = files.NameIsRegularFile(path, regular);
    if (error == ENOENT || error == ENOTDIR) continue;
    // Whatever else keeps the name from being judged is the copy's to report.
    if (error != 0 || regular) return {};
    return name;
  }
  return {};
}

}  // namespace geoshift
