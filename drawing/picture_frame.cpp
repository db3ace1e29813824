#include "drawing/picture_frame.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace geoshift {

namespace {

// The margin round the map, a share of its larger side, so that no outline lies on the frame.
constexpr double kMargin = 0.04;
// A box smaller than this share of its coordinates' size has edges that a double's 15 or 16
// digits can barely tell apart: it is drawn as one that size.
constexpr double kSmallestShare = 1e-9;
// A point, or a box of no size, is drawn in a box of this share of its coordinates' size.
constexpr double kPointShare = 1e-3;
constexpr size_t kMostTicks = 64;

double Magnitude(const MapBox& box) {
  return std::max(
      {std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY)});
}

}  // namespace

void MapBox::Take(double x, double y) {
  minX = std::min(minX, x);
  minY = std::min(minY, y);
  maxX = std::max(maxX, x);
  maxY = std::max(maxY, y);
}

void MapBox::Take(const MapBox& other) {
  if (other.Empty()) return;
  Take(other.minX, other.minY);
  Take(other.maxX, other.maxY);
}

PictureFrame FrameAround(const MapBox& given, int left, int top, int longestSide,
                         int shortestSide) {
  MapBox box = given;
  if (box.Empty()) box = MapBox{0, 0, 1, 1};
  const double magnitude = Magnitude(box);
  double side = std::max(box.maxX - box.minX, box.maxY - box.minY);
  if (side == 0) side = magnitude > 0 ? magnitude * kPointShare : 1;
  side = std::max(side, magnitude * kSmallestShare);
  const double scale = longestSide / (side * (1 + 2 * kMargin));
  const double shortest = shortestSide / scale;
  const double spanX = std::max((box.maxX - box.minX) + 2 * kMargin * side, shortest);
  const double spanY = std::max((box.maxY - box.minY) + 2 * kMargin * side, shortest);
  PictureFrame frame;
  frame.scale = scale;
  frame.originX = (box.minX + box.maxX) / 2 - spanX / 2;
  frame.originY = (box.minY + box.maxY) / 2 - spanY / 2;
  frame.left = left;
  frame.top = top;
  frame.width = std::max(1, static_cast<int>(std::lround(spanX * scale)));
  frame.height = std::max(1, static_cast<int>(std::lround(spanY * scale)));
  return frame;
}

double RoundStep::Value() const {
  // A negative exponent divides, so that 0.1, 0.2 and 0.5 are the doubles nearest to them.
  return exponent >= 0 ? mantissa * std::pow(10.0, exponent) : mantissa / std::pow(10.0, -exponent);
}

RoundStep RoundStepAtLeast(double atLeast) {
  int exponent = static_cast<int>(std::floor(std::log10(atLeast)));
  for (;;) {
    for (const int mantissa : {1, 2, 5}) {
      const RoundStep step{mantissa, exponent};
      // A step that log10 put a hair below atLeast is taken all the same.
      if (step.Value() >= atLeast * (1 - 1e-12)) return step;
    }
    ++exponent;
  }
}

std::vector<AxisTick> AxisTicks(double low, double high, double scale, double spacing) {
  std::vector<AxisTick> ticks;
  if (!(high > low) || !(scale > 0) || !std::isfinite(low) || !std::isfinite(high)) return ticks;
  RoundStep step = RoundStepAtLeast(spacing / scale);
  while ((high - low) / step.Value() > static_cast<double>(kMostTicks)) {
    step = RoundStepAtLeast(step.Value() * 2);
  }
  const double value = step.Value();
  const auto first = static_cast<int64_t>(std::ceil(low / value));
  const auto last = static_cast<int64_t>(std::floor(high / value));
  for (int64_t i = first; i <= last; ++i) {
    AxisTick tick;
    tick.value = step.exponent >= 0
                     ? static_cast<double>(i) * value
                     : static_cast<double>(i) * step.mantissa / std::pow(10.0, -step.exponent);
    tick.device = (tick.value - low) * scale;
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, i == 0 ? 0.0 : tick.value,
                      std::chars_format::fixed, step.Decimals());
    tick.label.assign(digits, written.ptr);
    ticks.push_back(std::move(tick));
  }
  return ticks;
}

}  // namespace geoshift
