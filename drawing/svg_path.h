#ifndef GEOSHIFT_DRAWING_SVG_PATH_H_
#define GEOSHIFT_DRAWING_SVG_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace geoshift {

// A device position rounded to the picture's precision, a whole device unit.
struct DevicePoint {
  long x = 0, y = 0;
  bool operator==(const DevicePoint&) const = default;
};
// The device position nearest to (x, y), each coordinate held within +-10^7, far outside any
// picture, so that a point off the frame stays a number.
DevicePoint RoundedDevicePoint(double x, double y);

// Writes the outlines of one style as SVG path elements onto a document: each line is drawn
// at the picture's own resolution, a point that falls on the rounded device position of the
// one before it left out (a map of a million points has most of its points within a device
// unit of their neighbours), and the rest written as relative steps of whole units. No element
// holds more than kMostNodes nodes: a large map is many elements of a browser's usual size,
// never one path of millions of nodes. Elements are written as they fill, the last by Finish.
// See docs/behaviour.md, "A picture of the move".
class SvgPathWriter {
 public:
  static constexpr size_t kMostNodes = 4096;

  // attributes: what every element carries besides its d (empty: what the group around it
  // gives).
  SvgPathWriter(std::string& document, std::string_view attributes);
  ~SvgPathWriter() { Finish(); }
  SvgPathWriter(const SvgPathWriter&) = delete;
  SvgPathWriter& operator=(const SvgPathWriter&) = delete;

  // A line: its first point, the next ones, and its end, closed back to its first point for a
  // ring. A line that stays on one device position is a dot.
  void Begin(DevicePoint first);
  void To(DevicePoint next);
  void End(bool closed);
  // A mark of its own at one position: a dot (drawn by the style's round line caps), or a
  // cross of arms of the given length.
  void Dot(DevicePoint at);
  void Cross(DevicePoint at, long arm);
  // Steps written as they are (an ellipse's arcs), after a move to start, counted as nodes.
  void Raw(DevicePoint start, std::string_view steps, size_t nodes);

  // Closes the element under way, if any.
  void Finish();

  // Lines formatted ahead, in another process (OutlineRecorder). StartFormatting puts the
  // writer in an element under way with no nodes, without writing its start: what is written
  // after it, up to a line's end, is the text of that line alone when it was not split.
  // WriteFormattedLine writes such a line of nodes nodes, last its pen's end, when it fits
  // in the element under way or a new one as Begin would start it; false when the line would
  // be split, with the element started as Begin starts it, to draw the line by its calls.
  void StartFormatting();
  bool WriteFormattedLine(std::string_view text, size_t nodes, DevicePoint last);

  // The nodes written and those left out, for the tests.
  size_t NodesWritten() const { return written_; }
  size_t NodesLeftOut() const { return leftOut_; }

 private:
  void Room(size_t nodes);
  bool SameMark(DevicePoint at);
  void MoveTo(DevicePoint at);
  void Step(long dx, long dy);

  std::string& document_;
  std::string attributes_;
  bool open_ = false;
  size_t nodes_ = 0;    // in the element under way
  DevicePoint last_;    // where the pen is
  DevicePoint first_;   // the line's first point, for its closing
  bool split_ = false;  // the line under way was carried over into a new element
  size_t lineNodes_ = 0;
  bool marked_ = false;  // a dot or a cross was the last thing written, at last_
  DevicePoint mark_;
  size_t written_ = 0;
  size_t leftOut_ = 0;
};

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_SVG_PATH_H_
