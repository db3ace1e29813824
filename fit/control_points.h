#ifndef GEOSHIFT_FIT_CONTROL_POINTS_H_
#define GEOSHIFT_FIT_CONTROL_POINTS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace geoshift {

// A place known in both frames: where it is on the map (x, y) and where the transformation
// is to put it (targetX, targetY), with the line of the file it was read from.
struct ControlPoint {
  double x = 0;
  double y = 0;
  double targetX = 0;
  double targetY = 0;
  size_t line = 0;  // counted from 1
};

// Why a file of control points could not be taken: the line (0 when the file as a whole is
// the cause), what is wrong, and the line's text for the message to quote (empty when
// there is none to show).
struct ControlPointsProblem {
  size_t line = 0;
  std::string reason;
  std::string text;
};

// The points of a file, or the first problem met (problem.reason empty when there is none).
struct ControlPointsReading {
  std::vector<ControlPoint> points;
  ControlPointsProblem problem;
};

// Reads control points from the text of a file: one point to a line, "x y x' y'", the four
// numbers parted by blanks, tabs or a comma (with blanks around it or not); "#" starts a
// comment that runs to the line's end; a line of blanks or of a comment alone is passed
// over; the first line that holds anything, when none of its fields is a number, is a
// header ("x y x' y'", "old_x,old_y,new_x,new_y") and is passed over too. CR LF, a lone CR
// or a lone LF ends a line; a UTF-8 byte order mark before the first line is passed over.
// Each number is read as the C library's strtod reads a plain decimal in the C locale,
// correctly rounded and whatever the locale: an optional sign, digits with an optional
// ".", an optional exponent after "e" or "E", and nothing else in the field (no "inf",
// "nan", hexadecimal or a decimal comma). Any other line (fewer or more fields, a field that
// is no such number, two commas in a row) is the problem, with its line number.
// See docs/behaviour.md, "Control points are read as plain decimals".
ControlPointsReading ReadControlPoints(std::string_view text);

// The bytes of the file of control points named as given (the host's spelling), read
// through the file system in use: empty problem when it was read. A folder, a device, a
// named pipe or anything else that is no regular file is refused by its reason, as is a
// file that cannot be opened or read (the system's reason).
struct ControlPointsFile {
  std::string bytes;
  std::string problem;
};
ControlPointsFile ReadControlPointsFile(const std::string& hostName);

}  // namespace geoshift

#endif  // GEOSHIFT_FIT_CONTROL_POINTS_H_
