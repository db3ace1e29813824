#ifndef GEOSHIFT_CONVERSION_UNMOVED_LINES_H_
#define GEOSHIFT_CONVERSION_UNMOVED_LINES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// The data lines that the conversion copies with their coordinates as they were unless
// the run moves every kind: objects of the kinds the seven handlers do not take, a
// region's or polyline's centre and a text's label line. Counted as they are copied, so
// that the end of the run can say how much of the map was left where it lay.
// See docs/behaviour.md, "Lines copied without moving their coordinates are counted".
struct UnmovedLines {
  // Rect, Roundrect, Multipoint, Collection, Center, Label, in the order the note names them.
  std::array<int64_t, 6> counts{};
};

// " (--all-objects / MoveAllObjects=1 で移動)": "moved with" the command line's option or
// the dialogue's setting; the end notes name the way to move what they count.
inline constexpr std::string_view kMovedByTheOption =
    " (--all-objects / MoveAllObjects=1 \x82\xc5\x88\xda\x93\xae)";

// Counts line when its first word (after any blanks) is one of the kinds, in any letter
// case; any other line is left uncounted.
void CountUnmovedLine(UnmovedLines& unmoved, std::string_view line);

// The note for standard error, as code page 932 text ending in a line feed: the map's name
// (its control bytes escaped), each kind that was copied with its count, and what moves
// them, e.g. "town.mif: 座標を変換せずに写した行: Rect 1, Multipoint 1, Center 1
// (--all-objects / MoveAllObjects=1 で移動)" ("moved with" the command line's option or the
// dialogue's setting: the same note from both). Empty when none was.
std::string UnmovedLinesNote(const UnmovedLines& unmoved, std::string_view mapName);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_UNMOVED_LINES_H_
