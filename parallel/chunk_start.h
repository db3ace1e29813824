#ifndef GEOSHIFT_PARALLEL_CHUNK_START_H_
#define GEOSHIFT_PARALLEL_CHUNK_START_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace geoshift {

// Whether a line's first field (after blanks and tabs) is the keyword of an object kind
// that has a handler (the seven, and Multipoint, whose points are moved on request), in any
// letter case. Only a guess at where objects begin: the data
// loop decides what a line is.
bool BeginsWithObjectKeyword(std::string_view line);

// Where the chunk that should begin near `from` begins, read from the input channel with
// its own line reader: the line in which the byte before `from` lies is skipped (so a
// line that begins at `from` is found), then the first line whose first field is an
// object keyword, within searchBytes of that, is taken; without one, the first line after
// the skipped one. The file's size when no line begins after `from`; nothing when the
// skipped line runs on further than the reader's longest line and searchBytes, since the
// reader is let read no further than that. Moves the channel's read position, and raises
// whatever its reader raises.
std::optional<uint64_t> ChunkStartNear(uint16_t channel, uint64_t from, uint64_t searchBytes);

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_START_H_
