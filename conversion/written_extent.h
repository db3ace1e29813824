#ifndef GEOSHIFT_CONVERSION_WRITTEN_EXTENT_H_
#define GEOSHIFT_CONVERSION_WRITTEN_EXTENT_H_

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "conversion/header_bounds.h"

namespace geoshift {

// The smallest upright box that holds every coordinate the conversion has written: each
// pair that goes to the coordinate picture (the points, the corners of a line, an arc's,
// an ellipse's and a text's box), as the picture gets it. Empty until the first pair.
// A running minimum and maximum, so that a point costs four comparisons and the map's
// Bounds are compared once, at the end.
// See docs/behaviour.md, "Coordinates outside the header's Bounds are noted".
struct CoordinateExtent {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void Take(double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  // Another extent joined, each edge with its own: an empty one changes nothing.
  void Take(const CoordinateExtent& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
  }
};

// The extent of this process's conversion: started afresh by each run and by each chunk a
// chunk process begins. A variable of its own rather than a field of the conversion's state,
// as the print of every point reaches it: constant-initialised, it costs no test of whether
// it exists yet.
inline constinit CoordinateExtent writtenExtent;

// Whether any written coordinate lies outside the declared box; never when none is declared
// or nothing was written.
bool LiesOutside(const CoordinateExtent& extent, const DeclaredBounds& bounds);

// The note for standard error when a written coordinate lies outside the declared box, as
// code page 932 text ending in a line feed: the map's name (its control bytes escaped), the
// Bounds as the header gives them and the option that moves them with the map, e.g.
// "town.mif: 変換した座標がBoundsの外にある: Bounds (0, 0) (1000, 1000); --all-objects
// (設定ファイルでは MoveAllObjects=1) でBoundsも変換". Empty otherwise.
std::string OutsideBoundsNote(const CoordinateExtent& extent, const DeclaredBounds& bounds,
                              std::string_view mapName);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_WRITTEN_EXTENT_H_
