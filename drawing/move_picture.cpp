/*
 * Builds the picture of a map's move as one SVG text. MovePictureFrame fits a single frame around
 * the drawn shapes and the control points, and that frame turns map coordinates into device units
 * for the axes, the maps and the points alike. MovePictureSvg then appends the parts to a body
 * string in painting order, since later SVG elements cover earlier ones. The legend reports its
 * height, so the svg element, which must state the picture's height, is written after the body is
 * complete and put in front of it. Residuals are enlarged by one common factor, which the legend
 * also prints.
 */
#include "drawing/move_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "drawing/shape_outlines.h"
#include "drawing/svg_path.h"
#include "drawing/svg_text.h"

namespace geoshift {

namespace {

// The layout, in device units: the plot's longer side and its shortest, the margins for the
// title and the axes' labels, the legend's column.
constexpr int kPlotLongest = 900;
constexpr int kPlotShortest = 300;
constexpr int kLeft = 90;
constexpr int kTop = 70;
constexpr int kBottom = 60;
constexpr int kLegendGap = 30;
constexpr int kLegendWidth = 330;
constexpr int kLegendLine = 22;
// One tick about every so many device units.
constexpr double kTickSpacing = 110;
constexpr long kTargetArm = 5;

constexpr const char* kLineStyle =
    "fill=\"none\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
constexpr const char* kDotStyle = "fill=\"none\" stroke-width=\"5\" stroke-linecap=\"round\"";

// Draws either the moved or the unmoved shapes of a map, so a map holding both takes two calls.
// The colour stands on the group alone and the elements inherit it; a stroke colour in a style
// text would override it.
void DrawMap(std::string& svg, const MapShapes& map, bool moved, const PictureFrame& frame,
             const char* colour, std::string_view name, const ShapesDrawer& drawShapes) {
  // Each style's elements in a text of their own, one after the other.
  std::string lineElements, dotElements;
  {
    // The writers append to the two texts by reference. The enclosing block ends both writers
    // before the texts are joined to svg.
    SvgPathWriter lines(
        lineElements,
        moved ? kLineStyle : "fill=\"none\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"");
    SvgPathWriter dots(dotElements, moved ? kDotStyle : "fill=\"none\" stroke-width=\"1.5\"");
    // The caller's drawer, when set, replaces DrawShapes and has to fill the same two writers.
    if (drawShapes) {
      drawShapes(map, moved, frame, lines, dots);
    } else {
      DrawShapes(map.shapes.data(), map.shapes.size(), map.points.data(), moved, frame, lines,
                 dots);
    }
  }
  svg += "<g id=\"" + std::string(name) + "\" stroke=\"" + colour + "\">\n";
  // Lines go in first so that dots are painted over them.
  svg += lineElements;
  svg += dotElements;
  svg += "</g>\n";
}

// Here y is the text's baseline, not its middle: callers centring a label on a point add about a
// third of the font size, as in y + 4 for size 12. Only utf8 goes through SvgText; anchor is
// written as it stands.
void Text(std::string& svg, long x, long y, std::string_view anchor, int size,
          std::string_view utf8) {
  svg += "<text x=\"";
  AppendWhole(svg, x);
  svg += "\" y=\"";
  AppendWhole(svg, y);
  svg += "\" font-size=\"";
  AppendWhole(svg, size);
  svg += "\" text-anchor=\"";
  svg += anchor;
  svg += "\">";
  svg += SvgText(utf8);
  svg += "</text>\n";
}

void Segment(std::string& svg, long x1, long y1, long x2, long y2, std::string_view attributes) {
  svg += "<path ";
  svg += attributes;
  svg += " d=\"M";
  AppendWhole(svg, x1);
  svg += ' ';
  AppendWhole(svg, y1);
  svg += 'L';
  AppendWhole(svg, x2);
  svg += ' ';
  AppendWhole(svg, y2);
  svg += "\"/>\n";
}

// Expects units as MapUnitsOf returns them: "degrees" gives "longitude (degrees)" for x, "m" gives
// "x (m)", and an empty name gives "x (map units)".
std::string AxisTitle(std::string_view axis, std::string_view units) {
  if (units == "degrees") {
    return std::string(axis == "x" ? "longitude" : "latitude") + " (degrees)";
  }
  return std::string(axis) + " (" + std::string(units.empty() ? "map units" : units) + ")";
}

// Ticks are measured in device units from the plot's lower left corner. With left at 90, a tick at
// 110.4 stands at x = 90 + 110 = 200.
void DrawAxes(std::string& svg, const PictureFrame& frame, std::string_view units) {
  const long left = frame.left, top = frame.top;
  const long right = left + frame.width, bottom = top + frame.height;
  svg += "<g id=\"axes\" font-family=\"sans-serif\" fill=\"#000000\">\n";
  const double highX = frame.MapXAt(static_cast<double>(right));
  for (const AxisTick& tick : AxisTicks(frame.originX, highX, frame.scale, kTickSpacing)) {
    const long x = left + std::lround(tick.device);
    Segment(svg, x, top, x, bottom, "stroke=\"#e6e6e6\"");
    Segment(svg, x, bottom, x, bottom + 6, "stroke=\"#000000\"");
    Text(svg, x, bottom + 20, "middle", 12, tick.label);
  }
  const double highY = frame.MapYAt(static_cast<double>(top));
  for (const AxisTick& tick : AxisTicks(frame.originY, highY, frame.scale, kTickSpacing)) {
    // Device y grows downwards while map y grows upwards, so the tick's distance is taken off the
    // bottom edge.
    const long y = bottom - std::lround(tick.device);
    Segment(svg, left, y, right, y, "stroke=\"#e6e6e6\"");
    Segment(svg, left - 6, y, left, y, "stroke=\"#000000\"");
    Text(svg, left - 9, y + 4, "end", 12, tick.label);
  }
  // The border comes after the grid lines, which run to the plot's edges, and so covers their
  // ends.
  svg += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
         std::to_string(frame.width) + "\" height=\"" + std::to_string(frame.height) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  Text(svg, (left + right) / 2, bottom + 45, "middle", 14, AxisTitle("x", units));
  // The title is moved to its place first and then turned about that point; the other order would
  // turn the offset as well.
  svg += "<text transform=\"translate(" + std::to_string(left - 70) + " " +
         std::to_string((top + bottom) / 2) +
         ") rotate(-90)\" font-size=\"14\" text-anchor=\"middle\">" +
         SvgText(AxisTitle("y", units)) + "</text>\n";
  svg += "</g>\n";
}

// In map units; the caller multiplies by the frame's scale. It is 0 without control points, for
// which ResidualFactor gives 1.
double LongestResidual(const std::vector<PictureControlPoint>& points) {
  double longest = 0;
  for (const PictureControlPoint& p : points) {
    longest = std::max(longest, std::hypot(p.targetX - p.fittedX, p.targetY - p.fittedY));
  }
  return longest;
}

void Circle(std::string& svg, DevicePoint at, int radius, std::string_view attributes) {
  svg += "<circle cx=\"";
  AppendWhole(svg, at.x);
  svg += "\" cy=\"";
  AppendWhole(svg, at.y);
  svg += "\" r=\"";
  AppendWhole(svg, radius);
  svg += "\" ";
  svg += attributes;
  svg += "/>\n";
}

// An X of two diagonals, written with relative steps after the first corner. With arm 5 at (100,
// 100) it starts at (95, 95), draws to (105, 105), jumps up to (105, 95) and draws to (95, 105).
void Cross(std::string& svg, DevicePoint at, long arm, std::string_view colour) {
  svg += "<path fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\" d=\"M";
  AppendWhole(svg, at.x - arm);
  svg += ' ';
  AppendWhole(svg, at.y - arm);
  svg += 'l';
  AppendWhole(svg, 2 * arm);
  svg += ' ';
  AppendWhole(svg, 2 * arm);
  svg += 'm';
  AppendWhole(svg, 0);
  svg += ' ';
  AppendWhole(svg, -2 * arm);
  svg += 'l';
  AppendWhole(svg, -2 * arm);
  svg += ' ';
  AppendWhole(svg, 2 * arm);
  svg += "\"/>\n";
}

// Takes two passes so that no old point's circle covers the residual or target of another point.
void DrawControlPoints(std::string& svg, const std::vector<PictureControlPoint>& points,
                       const PictureFrame& frame, double factor) {
  svg += "<g id=\"control-points\">\n";
  for (const PictureControlPoint& p : points) {
    Circle(svg, Device(frame, p.oldX, p.oldY), 5,
           std::string("fill=\"none\" stroke=\"") + kBeforeColour + "\" stroke-width=\"1.5\"");
  }
  for (const PictureControlPoint& p : points) {
    const DevicePoint fitted = Device(frame, p.fittedX, p.fittedY);
    // Only the offset from the fitted point is enlarged, and before it becomes a device point:
    // 0.03 map units at scale 10 is 0.3 of a device unit, which factor 50 draws as 15. The y
    // offset is subtracted because device y runs downwards.
    const DevicePoint tip = RoundedDevicePoint(
        frame.DeviceX(p.fittedX) + (p.targetX - p.fittedX) * factor * frame.scale,
        frame.DeviceY(p.fittedY) - (p.targetY - p.fittedY) * factor * frame.scale);
    Segment(svg, fitted.x, fitted.y, tip.x, tip.y,
            std::string("stroke=\"") + kTargetColour + "\" stroke-width=\"1.5\"");
    // The cross marks the true target, so with a factor above 1 the residual's line runs on beyond
    // it.
    Cross(svg, Device(frame, p.targetX, p.targetY), kTargetArm, kTargetColour);
    Circle(svg, fitted, 3, std::string("fill=\"") + kFittedColour + "\"");
  }
  svg += "</g>\n";
}

std::string FactorText(double factor) {
  // Whole from 1 on: 1, 2, 5, 10, ... 2e+06 never shows.
  char digits[32];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, factor, std::chars_format::fixed, 0);
  return std::string(digits, written.ptr);
}

// Kinds with a count of 0 are left out. The result is empty when nothing was copied unmoved, and
// DrawLegend then omits that entry.
std::string UnmovedText(const UnmovedLines& unmoved) {
  std::string kinds;
  for (size_t kind = 0; kind < unmoved.counts.size(); ++kind) {
    if (unmoved.counts[kind] == 0) continue;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::string(UnmovedKindName(kind)) + " " + std::to_string(unmoved.counts[kind]);
  }
  return kinds;
}

// The legend: a sample of each style and what it stands for, one entry a line.
int DrawLegend(std::string& svg, const MovePicture& picture, long left, long top, double factor) {
  svg += "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"13\">\n";
  long y = top;
  // Writes the text beside the sample and moves y down a line, so a sample has to be drawn before
  // its entry is called.
  const auto entry = [&](std::string_view text) {
    Text(svg, left + 40, y + 4, "start", 13, text);
    y += kLegendLine;
  };
  const auto line = [&](const char* colour, std::string_view dash) {
    Segment(svg, left, y, left + 30, y,
            std::string("stroke=\"") + colour + "\" stroke-width=\"2\"" + std::string(dash));
  };
  line(kBeforeColour, "");
  entry("before: the map as read");
  line(kAfterColour, "");
  entry("after: the new map");
  const std::string unmoved = UnmovedText(picture.unmoved);
  if (!unmoved.empty()) {
    Cross(svg, DevicePoint{left + 15, y}, kCrossArm, kUnmovedColour);
    entry("copied unmoved, where it stands:");
    entry("  " + unmoved);
  }
  if (!picture.controlPoints.empty()) {
    Circle(svg, DevicePoint{left + 15, y}, 5,
           std::string("fill=\"none\" stroke=\"") + kBeforeColour + "\" stroke-width=\"1.5\"");
    entry("control point, old");
    Cross(svg, DevicePoint{left + 15, y}, kTargetArm, kTargetColour);
    entry("control point, target");
    Circle(svg, DevicePoint{left + 15, y}, 3, std::string("fill=\"") + kFittedColour + "\"");
    entry("control point, fitted");
    line(kTargetColour, "");
    entry("residual, fitted to target,");
    entry("  drawn \xc3\x97" + FactorText(factor) + " (enlarged " + FactorText(factor) + " times)");
  }
  svg += "</g>\n";
  // The height used, 22 for each text line: the two map entries alone give 44, and all nine lines
  // give 198.
  return static_cast<int>(y - top);
}

}  // namespace

// Takes the longest residual in device units and gives the factor that brings it near
// kVisibleResidual without passing it. The negated comparison also catches NaN, which gives 1 just
// as 0 does.
double ResidualFactor(double longestResidual) {
  if (!(longestResidual > 0) || longestResidual >= kVisibleResidual) return 1;
  const double most = kVisibleResidual / longestResidual;
  RoundStep step = RoundStepAtLeast(most);
  // The step may lie above the exact ratio, which would draw the residual too long: for a ratio of
  // 37, a step of 50 goes down to 20. The tolerance keeps a step that exceeds the ratio by
  // rounding error alone.
  if (step.Value() > most * (1 + 1e-12)) {
    // One round number down: 5 to 2, 2 to 1, 1 to the 5 of the power below.
    if (step.mantissa == 5) {
      step.mantissa = 2;
    } else if (step.mantissa == 2) {
      step.mantissa = 1;
    } else {
      // For a ratio of 70, a step of 100 is {1, 2} and becomes {5, 1}, which is 50.
      step = {5, step.exponent - 1};
    }
  }
  return std::max(1.0, step.Value());
}

// Takes in what is drawn: the old map's unmoved shapes are left out because MovePictureSvg doesn't
// draw them. Enlarged residual tips are not counted either, hence the clipping there.
PictureFrame MovePictureFrame(const MovePicture& picture) {
  MapBox box;
  if (picture.before != nullptr) box.Take(picture.before->moved);
  if (picture.after != nullptr) {
    box.Take(picture.after->moved);
    box.Take(picture.after->unmoved);
  }
  for (const PictureControlPoint& p : picture.controlPoints) {
    box.Take(p.oldX, p.oldY);
    box.Take(p.targetX, p.targetY);
    box.Take(p.fittedX, p.fittedY);
  }
  return FrameAround(box, kLeft, kTop, kPlotLongest, kPlotShortest);
}

std::string MovePictureSvg(const MovePicture& picture) {
  const PictureFrame frame = MovePictureFrame(picture);
  const double factor = ResidualFactor(LongestResidual(picture.controlPoints) * frame.scale);
  // A plot 900 wide from x = 90 puts the legend at 1020 and makes the picture 1350 wide.
  const long legendLeft = frame.left + frame.width + kLegendGap;
  const long width = legendLeft + kLegendWidth;

  std::string body;
  // The axes and their grid under the map.
  DrawAxes(body, frame, picture.units);
  // The map, clipped to the plot: a residual drawn enlarged may reach past it.
  body += "<g clip-path=\"url(#plot)\">\n";
  if (picture.before != nullptr)
    DrawMap(body, *picture.before, true, frame, kBeforeColour, "before", picture.drawShapes);
  if (picture.after != nullptr) {
    // The new map is drawn twice, its unmoved shapes second, so that they lie on top in their own
    // colour.
    DrawMap(body, *picture.after, true, frame, kAfterColour, "after", picture.drawShapes);
    DrawMap(body, *picture.after, false, frame, kUnmovedColour, "unmoved", picture.drawShapes);
  }
  if (!picture.controlPoints.empty()) DrawControlPoints(body, picture.controlPoints, frame, factor);
  body += "</g>\n";
  // Drawn after the clipped group is closed, as the legend and the captions lie outside the plot
  // and would be cut away.
  const int legendHeight = DrawLegend(body, picture, legendLeft, frame.top + 10, factor);
  // The title stands at 28 and captions follow at 48 and 68, which fills the space above a plot
  // starting at kTop.
  long y = 28;
  Text(body, frame.left, y, "start", 18, picture.title);
  for (const std::string& caption : picture.captions) {
    y += 20;
    Text(body, frame.left, y, "start", 13, caption);
  }
  // The taller of the two columns decides: a plot 300 high needs 70 + 300 + 60 = 430, a legend of
  // 198 only 298.
  const long height =
      std::max<long>(frame.top + frame.height + kBottom, frame.top + legendHeight + 30);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + SvgText(picture.title) + "</title>\n";
  // The id must stay the one that the body's clip-path names.
  svg += "<defs><clipPath id=\"plot\"><rect x=\"" + std::to_string(frame.left) + "\" y=\"" +
         std::to_string(frame.top) + "\" width=\"" + std::to_string(frame.width) + "\" height=\"" +
         std::to_string(frame.height) + "\"/></clipPath></defs>\n";
  // An SVG has no background of its own; this must precede the body or it would cover it.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += body;
  svg += "</svg>\n";
  return svg;
}

}  // namespace geoshift
