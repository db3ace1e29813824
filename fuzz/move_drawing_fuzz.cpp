// Any bytes read as a map and its new map for the picture of a move, and drawn: the reading
// never fails whatever the lines hold (its point lines are read eight bytes at a time past
// their ends), every shape lies inside the points read, and the picture is a whole document
// whose texts, the input among them, are well-formed UTF-8 without markup of their own.
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/map_lines.h"
#include "drawing/move_picture.h"
#include "drawing/svg_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_entry.h"
#include "text/utf8_character.h"

namespace geoshift::fuzzing {

namespace {

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

void CheckShapes(const MapShapes& shapes, std::string_view input) {
  for (const MapShape& shape : shapes.shapes) {
    FUZZ_CHECK(shape.count > 0 || &shape == &shapes.shapes.back(), input);
    FUZZ_CHECK(shape.first + shape.count <= shapes.points.size(), input);
  }
}

}  // namespace

void SetUpTarget() {}

// The choice's lowest bit: whether the run moved every kind. The rest is split at its first
// 0x1A into the map and its new map (the new map is the map again when there is none).
void TryInput(const FuzzInput& input) {
  const bool moveAllObjects = (input.choice & 1) != 0;
  const size_t split = input.rest.find('\x1a');
  const std::string_view map = input.rest.substr(0, split);
  const std::string_view newMap =
      split == std::string_view::npos ? input.rest : input.rest.substr(split + 1);
  MapShapeReader before(moveAllObjects), after(moveAllObjects);
  ReadMapText(map, before);
  ReadMapText(newMap, after);
  CheckShapes(before.Shapes(), input.whole);
  CheckShapes(after.Shapes(), input.whole);

  MovePicture picture;
  picture.title = std::string(input.rest.substr(0, 64));
  picture.units = MapUnitsOf(after.Shapes().coordSys);
  picture.before = &before.Shapes();
  picture.after = &after.Shapes();
  picture.unmoved = after.Shapes().unmovedLines;
  if ((input.choice & 2) != 0 && !after.Shapes().points.empty()) {
    const MapPoint& p = after.Shapes().points.front();
    picture.controlPoints = {{p.x, p.y, p.x + 1e-9, p.y, p.x, p.y}};
  }
  const std::string svg = MovePictureSvg(picture);
  FUZZ_CHECK(svg.starts_with("<?xml"), input.whole);
  FUZZ_CHECK(svg.ends_with("</svg>\n"), input.whole);
  FUZZ_CHECK(Count(svg, "<g") == Count(svg, "</g>"), input.whole);
  // Every element that closes itself is one of the three kinds drawn so: no text broke one.
  FUZZ_CHECK(Count(svg, "<path") + Count(svg, "<circle") + Count(svg, "<rect") == Count(svg, "/>"),
             input.whole);

  // The escaped input: UTF-8 throughout, no markup, every & an entity's.
  const std::string text = SvgText(input.rest);
  for (std::string_view rest = text; !rest.empty();) {
    const size_t length = Utf8CharacterLength(rest);
    FUZZ_CHECK(length > 0, input.whole);
    FUZZ_CHECK(rest[0] != '<' && rest[0] != '>' && rest[0] != '"' &&
                   static_cast<unsigned char>(rest[0]) >= 0x20,
               input.whole);
    if (rest[0] == '&') {
      FUZZ_CHECK(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                     rest.starts_with("&gt;") || rest.starts_with("&quot;") ||
                     rest.starts_with("&apos;"),
                 input.whole);
    }
    rest.remove_prefix(length);
  }
}

}  // namespace geoshift::fuzzing
