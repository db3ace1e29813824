#ifndef GEOSHIFT_HOST_UNFINISHED_FILE_H_
#define GEOSHIFT_HOST_UNFINISHED_FILE_H_

// A new file that takes its final name only once it is complete, so that nothing under that
// name was ever cut short: it is written under a working name (the final one and
// ".partial") and renamed at the end in one step that never replaces anything. A stop leaves
// it under the working name, which the next run of the same file replaces; a run under way
// keeps every other run off its working name with a shared lock held from the file's first
// moment. Results are 0 or an errno value.

#include <string>

namespace geoshift {

// 0 when nothing is at path, EEXIST when something is (a link that leads nowhere too), else
// what keeps the path from being looked at.
int NothingAt(const std::string& path);

// Renames from to to in one step that never replaces anything at to (EEXIST): renameat2 with
// RENAME_NOREPLACE; where the file system refuses that flag (NFS, FUSE file systems), a hard
// link and then the old name removed, never a replacement either, the file holding both names
// for a moment; where it can do neither (no hard links), no rename at all (ENOTSUP).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// The new file, open read and write as fd, at workingPath. EEXIST when anything is at
// finalPath, before anything is made, or when a run of the same file named it meanwhile;
// EWOULDBLOCK when another run holds the file at workingPath; EISDIR when a folder stands
// there. It is made under a name of its own in the same folder (".geoshift-" and 16
// hexadecimal digits) and put at workingPath by a rename: a regular file left there by an
// earlier run is replaced once an exclusive lock on it is had (which a run under way refuses),
// and a link, a named pipe or a socket is moved aside and removed, never opened or followed.
int CreateUnfinishedFile(const std::string& finalPath, const std::string& workingPath, int& fd);

// Names the file open as fd, still at workingPath, finalPath (RenameWithoutReplacing);
// ESTALE when workingPath no longer names that file.
int NameFinishedFile(int fd, const std::string& workingPath, const std::string& finalPath);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_UNFINISHED_FILE_H_
