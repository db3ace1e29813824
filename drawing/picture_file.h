#ifndef GEOSHIFT_DRAWING_PICTURE_FILE_H_
#define GEOSHIFT_DRAWING_PICTURE_FILE_H_

#include <string>
#include <string_view>

namespace geoshift {

// Writes a picture to the file at hostPath (a host name) as a finished file is written: under
// hostPath + ".partial" until it is whole, then named hostPath in one step that never replaces
// what stands there (unless the run replaces finished files, --force), so that a file of that
// name always holds a whole picture. A write that fails removes what it wrote. Returns 0 or
// the host error (EEXIST: something stands at hostPath).
// See docs/behaviour.md, "A picture of the move".
int WritePictureFile(const std::string& hostPath, std::string_view document);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_PICTURE_FILE_H_
