#ifndef GEOSHIFT_CONVERSION_HEADER_BOUNDS_H_
#define GEOSHIFT_CONVERSION_HEADER_BOUNDS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/transform.h"

namespace geoshift {

// The Bounds clause of a header's CoordSys line, `Bounds (x1, y1) (x2, y2)`: the box of the
// coordinate space that MapInfo gives the map when it imports it (it clamps whatever lies
// outside). Read where the line is a CoordSys line, that is, its first word (after blanks
// and tabs) is `CoordSys` in any letter case; the clause is the first word `Bounds` in any
// letter case outside double quotes that follows a blank or a tab, then `(`, a number, `,`,
// a number, `)`, `(`, a number, `,`, a number, `)`, with any blanks and tabs around the
// parentheses and commas. A number is the bytes up to the next blank, tab, comma or
// parenthesis, and must hold one decimal number as a coordinate field does (a sign, digits,
// a point, an exponent, a type suffix; not a radix number, nor one out of the double range,
// which a coordinate field would stop the run with); it is read as a Double, as a
// coordinate is. A line with no such clause, or whose clause
// breaks off or holds anything else (`Bounds (0, 0)`, `Bounds (a, 0) (1, 1)`), has none.
// See docs/behaviour.md, "The Bounds hold the moved map".
struct BoundsClause {
  // x1, y1, x2, y2, in the order the line gives them.
  std::array<double, 4> values{};
  // Where each number's text stands on the line, and its length.
  std::array<size_t, 4> at{};
  std::array<size_t, 4> length{};
};

// The clause of a header line, when the line is a CoordSys line that has one. Raises
// nothing and changes no run state.
std::optional<BoundsClause> FindBoundsClause(std::string_view line);

// The box a header declares, upright whichever corners the clause names first, with the
// clause as the note on it shows it: `Bounds (x1, y1) (x2, y2)`, each number as the header
// writes it.
struct DeclaredBounds {
  bool declared = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::string shown;
};
DeclaredBounds DeclaredBoundsOf(std::string_view line, const BoundsClause& clause);

// The smallest upright box that holds the four corners of the clause's box, each mapped as
// a point is (dx and dy stored, then x' and y', each store checked: an overflow is error 6
// at the current statement, as for a coordinate): minX, minY, maxX, maxY.
std::array<double, 4> MovedBoxOf(const BoundsClause& clause, const TransformParams& t);

// The text of a value in the coordinates' own form: what the coordinate picture writes for
// it (`####.#######` where it fits, the general form where it does not), without the blanks
// that pad it to its field: 0 gives `0.0000000`, -15524202.1641 `-15524202.1641`, 1e20
// `1E+020`. The picture rounds every value the same way, so every coordinate written inside
// the moved box is written inside the box as written.
std::string CoordinateText(double value);

// line with the clause's four numbers replaced by those of box (minX, minY, maxX, maxY) in
// the coordinates' own form; every other byte of the line as it was.
std::string WithBoundsOf(std::string_view line, const BoundsClause& clause,
                         const std::array<double, 4>& box);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_HEADER_BOUNDS_H_
