#ifndef GEOSHIFT_DRAWING_MAP_LINES_H_
#define GEOSHIFT_DRAWING_MAP_LINES_H_

#include <string>
#include <string_view>

#include "drawing/map_shapes.h"

namespace geoshift {

// Hands every line of the file at hostPath (a host name), read through the file system in use
// block by block, to reader: a line ends at CR LF, a lone CR or a lone LF, as the conversion
// reads its lines; a last line without a line end is a line too. Returns 0 or the host error.
int ReadMapLines(const std::string& hostPath, MapShapeReader& reader);

// The same for lines held in memory (the tests' maps).
void ReadMapText(std::string_view text, MapShapeReader& reader);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_MAP_LINES_H_
