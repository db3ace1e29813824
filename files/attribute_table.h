#ifndef GEOSHIFT_FILES_ATTRIBUTE_TABLE_H_
#define GEOSHIFT_FILES_ATTRIBUTE_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// How the copy of a map's attribute table went: error 0 when it was copied or there was
// nothing to copy, else the error number of the failure and the file it concerns.
struct TableCopy {
  uint16_t error = 0;
  std::string failedName;
};

// Copies the file base + suffix, the suffix's letters in any case (its own spelling tried
// first), byte for byte to newName: when no such file exists, nothing is done. The copy is
// written as newName + kUnfinishedSuffix and takes the name newName only when it is whole,
// never over anything at that name (error 64). A copy that fails part way is removed again.
// A table that is no regular file (a folder, a device, a named pipe, a socket: judged on
// the opened file) is not copied and fails with error 55. Names are typed names (code
// page 932); nothing is raised.
TableCopy CopyAttributeTable(std::string_view base, std::string_view suffix,
                             std::string_view newName);

// Whether anything (a link included) stands at the typed name.
bool NameIsTaken(std::string_view typedName);

// The name of the table that CopyAttributeTable would take when the name leads (links
// followed) to something that is no regular file; empty when it is a regular file, when
// there is none, or when the host cannot tell. Nothing is opened.
std::string AttributeTableThatIsNoFile(std::string_view base, std::string_view suffix);

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_ATTRIBUTE_TABLE_H_
