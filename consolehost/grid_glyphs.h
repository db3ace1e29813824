#ifndef GEOSHIFT_CONSOLEHOST_GRID_GLYPHS_H_
#define GEOSHIFT_CONSOLEHOST_GRID_GLYPHS_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace geoshift {

// What one character of the console grid looks like on a terminal: the code point to draw
// and the grid cells it covers (two for a double-byte character).
struct GridGlyph {
  char32_t codePoint;
  int column;  // the first cell it covers
  int cells;   // 1 or 2
};

// The glyphs of one row of code page 932 cells, left to right, covering every cell once.
// Control bytes show as blanks (a terminal must never receive them as text); a byte that
// is no character of code page 932 shows as '?', so the grid keeps its columns.
std::vector<GridGlyph> GlyphsOfRow(std::string_view cells);

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_GRID_GLYPHS_H_
