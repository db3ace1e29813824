/*
 * Turns a row of code page 932 bytes into glyphs in one left-to-right pass, trying a double-byte
 * pair before falling back to a single cell.
 */
#include "consolehost/grid_glyphs.h"

#include "host/charset.h"

namespace geoshift {

std::vector<GridGlyph> GlyphsOfRow(std::string_view cells) {
  std::vector<GridGlyph> glyphs;
  glyphs.reserve(cells.size());
  const int count = static_cast<int>(cells.size());
  for (int c = 0; c < count;) {
    const auto b = static_cast<uint8_t>(cells[static_cast<size_t>(c)]);
    if (IsCp932LeadByte(b) && c + 1 < count) {
      const auto trail = static_cast<uint8_t>(cells[static_cast<size_t>(c) + 1]);
      if (std::optional<char32_t> cp = Cp932CharToCodePoint(b, trail)) {
        glyphs.push_back({*cp, c, 2});
        c += 2;
        continue;
      }
    }
    char32_t cp = U'?';
    if (b < 0x20 || b == 0x7F) {
      cp = U' ';
    } else if (!IsCp932LeadByte(b)) {
      cp = Cp932CharToCodePoint(b).value_or(U'?');
    }
    // A failed pair uses up its lead byte alone, so 81 20 gives '?' at column 0 and a blank at
    // column 1.
    glyphs.push_back({cp, c, 1});
    ++c;
  }
  return glyphs;
}

}  // namespace geoshift
