#ifndef GEOSHIFT_FILES_LINE_SCAN_H_
#define GEOSHIFT_FILES_LINE_SCAN_H_

#include <cstddef>

namespace geoshift {

// The index of the first byte among bytes[0..count) that the line format gives a meaning
// (0x00, 0x0D, 0x1A), or count when there is none. Every other byte, 0x0A included, is
// text; scanning for the three at once lets a line be taken over in one piece.
size_t FindLineControl(const char* bytes, size_t count);

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_LINE_SCAN_H_
