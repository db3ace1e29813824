#ifndef GEOSHIFT_CONVERSION_WRITTEN_EXTENT_H_
#define GEOSHIFT_CONVERSION_WRITTEN_EXTENT_H_

#include <limits>
#include <string>
#include <string_view>

#include "conversion/header_bounds.h"

namespace geoshift {

// The smallest upright box that holds every coordinate the conversion has written: each
// pair that goes to the coordinate picture (the points, the corners of a line, an arc's,
// an ellipse's and a text's box), as the picture gets it. Empty until the first pair.
// A running minimum and maximum of both axes at once, in one pair of lanes each (x, y), so
// that a point costs a minimum and a maximum of two lanes, and the map's Bounds are
// compared once, at the end.
// See docs/behaviour.md, "Coordinates outside the header's Bounds are noted".
struct CoordinateExtent {
  using Lanes = double __attribute__((vector_size(16)));  // x, y
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  Lanes low = {kInfinity, kInfinity};
  Lanes high = {-kInfinity, -kInfinity};

  // No written value is a NaN, so each lane's choice is its minimum and its maximum.
  void Take(double x, double y) { Join(Lanes{x, y}, Lanes{x, y}); }
  // Another extent joined, each edge with its own: an empty one changes nothing.
  void Take(const CoordinateExtent& other) { Join(other.low, other.high); }

  double minX() const { return low[0]; }
  double minY() const { return low[1]; }
  double maxX() const { return high[0]; }
  double maxY() const { return high[1]; }

 private:
  void Join(Lanes lowToo, Lanes highToo) {
    low = lowToo < low ? lowToo : low;
    high = highToo > high ? highToo : high;
  }
};

// The extent of this process's conversion: started afresh by each run and by each chunk a
// chunk process begins. Variables of their own rather than fields of the conversion's state,
// as the print of every point reaches them: constant-initialised, they cost no test of
// whether they exist yet.
inline constinit CoordinateExtent writtenExtent;
// Whether the run keeps it: only where the header declares Bounds that the run leaves as
// they are, the one case in which the extent is compared with anything. Set by the header's
// copy, before the data loop (and so before any chunk process is forked), and never
// changed by it; a map without Bounds pays one test a point.
inline constinit bool keepWrittenExtent = false;

// Whether any written coordinate lies outside the declared box; never when none is declared
// or nothing was written.
bool LiesOutside(const CoordinateExtent& extent, const DeclaredBounds& bounds);

// The note for standard error when a written coordinate lies outside the declared box, as
// code page 932 text ending in a line feed: the map's name (its control bytes escaped), the
// Bounds as the header gives them and the option that moves them with the map, e.g.
// "town.mif: 変換した座標がBoundsの外にある: Bounds (0, 0) (1000, 1000) (--all-objects /
// MoveAllObjects=1 で移動)". Empty otherwise.
std::string OutsideBoundsNote(const CoordinateExtent& extent, const DeclaredBounds& bounds,
                              std::string_view mapName);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_WRITTEN_EXTENT_H_
