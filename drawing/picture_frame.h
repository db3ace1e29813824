#ifndef GEOSHIFT_DRAWING_PICTURE_FRAME_H_
#define GEOSHIFT_DRAWING_PICTURE_FRAME_H_

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace geoshift {

// An upright box of map coordinates, empty until its first point.
struct MapBox {
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;

  bool Empty() const { return !(minX <= maxX && minY <= maxY); }
  void Take(double x, double y);
  void Take(const MapBox& other);
};

// Where the map lies in the picture: one scale for both axes, and for the map before and
// after alike, so that a move reads as the distance it is. Device units are the picture's
// own (one a pixel at its nominal size), y growing downwards as SVG's does.
struct PictureFrame {
  double originX = 0, originY = 0;  // the map coordinates at the plot's lower left corner
  double scale = 1;                 // device units per map unit
  int left = 0, top = 0;            // the plot's upper left corner
  int width = 1, height = 1;        // the plot's size

  double DeviceX(double x) const { return left + (x - originX) * scale; }
  double DeviceY(double y) const { return top + height - (y - originY) * scale; }
  double MapXAt(double device) const { return originX + (device - left) / scale; }
  double MapYAt(double device) const { return originY + (top + height - device) / scale; }
};

// The frame that shows box with a margin of 4 % of its larger side all round, the larger side
// drawn longestSide units long, neither side shorter than shortestSide (the box centred in
// the longer span then). An empty box is taken as the unit square; a box of no size, or one
// too small to tell its edges apart in a double's digits, as a box of a thousandth of its
// coordinates' size (1 for a point at the origin).
PictureFrame FrameAround(const MapBox& box, int left, int top, int longestSide, int shortestSide);

// A round step: mantissa 1, 2 or 5 times ten to exponent.
struct RoundStep {
  int mantissa = 1;
  int exponent = 0;
  double Value() const;
  // The decimals that every multiple of the step needs: 0 for 1, 20 or 500, 3 for 0.005.
  int Decimals() const { return exponent < 0 ? -exponent : 0; }
};
// The smallest round step at least atLeast (a positive, finite number).
RoundStep RoundStepAtLeast(double atLeast);

// One tick of an axis: its map value, its place in device units along the axis and its label
// (the value with the step's decimals, "-0" never written).
struct AxisTick {
  double value = 0;
  double device = 0;
  std::string label;
};
// The ticks at the multiples of the round step nearest to one every spacing device units,
// from low to high map units (the plot's edges), for an axis of that many device units per map
// unit; at most 64 of them.
std::vector<AxisTick> AxisTicks(double low, double high, double scale, double spacing);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_PICTURE_FRAME_H_
