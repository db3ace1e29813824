#ifndef GEOSHIFT_DRAWING_MAP_LINES_H_
#define GEOSHIFT_DRAWING_MAP_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/map_shapes.h"
#include "host/file_system.h"

namespace geoshift {

// Hands every line of the file at hostPath (a host name), read through the file system in use
// block by block, to reader: a line ends at CR LF, a lone CR or a lone LF, as the conversion
// reads its lines; a last line without a line end is a line too. Returns 0 or the host error.
int ReadMapLines(const std::string& hostPath, MapShapeReader& reader);

// A map's lines read at offsets, for a reading of a map in byte ranges (handle open on the
// map, of size bytes). A line begins at the file's start and after each line end, as above.
//
// Where the first line that begins at or after from, and before before, and whose first word
// is an object kind's keyword begins: at; the size when there is none. Returns 0 or the host
// error.
int ObjectLineAtOrAfter(FileHandle handle, uint64_t size, uint64_t from, uint64_t before,
                        uint64_t& at);
// stopFrom, then those up to the first line that begins with an object kind's keyword, where
// the reading ends: end (the size when the map ends first). Returns 0 or the host error.
int ReadMapLinesBetween(FileHandle handle, uint64_t size, uint64_t from, uint64_t stopFrom,
                        MapShapeReader& reader, uint64_t& end);

// The same for lines held in memory (the tests' maps).
void ReadMapText(std::string_view text, MapShapeReader& reader);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_MAP_LINES_H_
