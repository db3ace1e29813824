#ifndef GEOSHIFT_CONVERSION_DRIVER_STATE_H_
#define GEOSHIFT_CONVERSION_DRIVER_STATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/header_bounds.h"
#include "conversion/transform.h"
#include "conversion/unmoved_lines.h"
#include "files/channels.h"
#include "text/text_ops.h"

namespace geoshift {

// The one module of the program, as reports show it.
inline constexpr std::string_view kModuleName = "GEOSHIFT";

// The channels the driver opens: the map being read and the converted map being written.
inline constexpr uint16_t kInputChannel = 1;
inline constexpr uint16_t kOutputChannel = 2;

// The object kinds the handlers count: the data loop's seven in the order of its keyword
// selection, then those moved only when the run moves every kind.
enum ObjectKindCount : size_t {
  kRegionCount,
  kPlineCount,
  kLineCount,
  kPointCount,
  kArcCount,
  kEllipseCount,
  kTextCount,
  kRectCount,
  kRoundrectCount,
  kMultipointCount,
  kCollectionCount,
  kObjectKindCounts,
};
// The seven kinds every run moves.
inline constexpr size_t kAlwaysMovedKinds = kRectCount;

// How many objects of each kind were handed to a handler (a collection's parts among them).
using ObjectCounts = std::array<uint64_t, kObjectKindCounts>;

// The run-wide record of the conversion: the driver's variables and the values the object
// handlers share and reuse from one object to the next. Everything lives for the whole run;
// texts start empty and numbers at 0.
struct ConversionState {
  TextVariable folderPrefix;
  TextVariable baseName;
  TransformParams transform;
  // The run moves every kind's coordinates: Center lines, Rect, RoundRect, Multipoint,
  // Collection and a text's label line too, which are otherwise copied unmoved. Set before
  // the data loop and never changed by it, so that chunk processes and a batch's map
  // processes, forked with it, convert as the run does.
  bool moveAllObjects = false;

  TextVariable lineText;  // the current line, consumed from the left by the field cutter
  TextVariable lineCopy;  // the data line as read, for copying it through unchanged
  TextVariable keyword;   // the first field of the data line (a Pline's second field)
  // The field cutter has returned the last field of lineText, which it leaves in place: a
  // further read of lineText's fields is a field that is missing. Cleared when a line is
  // read into lineText.
  bool lastFieldTaken = false;

  // The objects handed to their handlers, and the lines copied with their coordinates
  // unmoved, for what the end of the run says.
  ObjectCounts objectCounts{};
  UnmovedLines unmoved;
  // The box the header's CoordSys line declares, for the note on coordinates written
  // outside it (written_extent.h).
  DeclaredBounds declaredBounds;

  // One line of look-ahead: a line a handler read but did not use, which the data loop
  // takes before it reads channel 1 again.
  TextVariable heldLine;
  bool lineHeld = false;

  // Counts and counted-loop counters of the region and polyline handlers.
  int32_t polygonCount = 0;
  int32_t sectionCount = 0;
  int32_t pointCount = 0;
  int32_t outerCounter = 0;
  int32_t innerCounter = 0;
  // A collection's part count and its counted loop's counter: its parts' own loops use the
  // counters above.
  int32_t partCount = 0;
  int32_t partCounter = 0;

  // The numbers of the object under way.
  double x = 0, dx = 0, dy = 0;
  double mappedX = 0, mappedY = 0;  // x' and y'
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double a = 0, b = 0;    // angles of an arc or a text
  double cx = 0, cy = 0;  // ellipse centre
  double hw = 0, hh = 0;  // ellipse half-sizes
  double w = 0, h = 0;    // text box size
};

ConversionState& TheConversionState();

// Gives the held line to line and lets go of it.
void TakeHeldLine(ConversionState& state, TextVariable& line);
// Reads the next input line into line: the held line when one waits, else channel 1.
// Inline, as every point line comes through here and nearly never finds a held line.
inline void ReadInputLine(ConversionState& state, TextVariable& line) {
  if (&line == &state.lineText) state.lastFieldTaken = false;
  if (state.lineHeld) return TakeHeldLine(state, line);
  ReadLine(kInputChannel, line);
}
// The next input line as a view of the read window, for the fast paths that take a line
// without reading it into a text: when no line is held and the window holds the whole
// line (PeekLineInWindow). TakePeekedLine(kInputChannel, line) then takes it as the read
// would.
inline bool PeekInputLine(const ConversionState& state, WindowLine& line) {
  return !state.lineHeld && PeekLineInWindow(kInputChannel, line);
}
// Whether the input is exhausted: never while a held line waits.
bool InputAtEnd(ConversionState& state);
// Gives line back to the input; the next ReadInputLine returns it. line is left empty.
void HoldInputLine(ConversionState& state, TextVariable& line);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_DRIVER_STATE_H_
