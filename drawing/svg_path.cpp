#include "drawing/svg_path.h"

#include <emmintrin.h>
#include <algorithm>

#include <cmath>

#include "drawing/svg_text.h"

namespace geoshift {

namespace {

constexpr double kFarthest = 1e7;

long Rounded(double v) {
  if (!(v > -kFarthest)) return static_cast<long>(-kFarthest);  // a NaN too
  if (!(v < kFarthest)) return static_cast<long>(kFarthest);
  // The processor's own rounding, to the nearest (ties to even): a point of a million takes it.
  return _mm_cvtsd_si64(_mm_set_sd(v));
}

}  // namespace

DevicePoint RoundedDevicePoint(double x, double y) { return {Rounded(x), Rounded(y)}; }

SvgPathWriter::SvgPathWriter(std::string& document, std::string_view attributes)
    : document_(document), attributes_(attributes) {}

void SvgPathWriter::Room(size_t nodes) {
  if (open_ && nodes_ + nodes <= kMostNodes) return;
  Finish();
  document_ += "<path ";
  document_ += attributes_;
  if (!attributes_.empty()) document_ += ' ';
  document_ += "d=\"";
  open_ = true;
  nodes_ = 0;
}

void SvgPathWriter::MoveTo(DevicePoint at) {
  document_ += 'M';
  AppendWhole(document_, at.x);
  document_ += ' ';
  AppendWhole(document_, at.y);
  last_ = at;
  ++nodes_;
  ++written_;
}

// "l" steps follow one another without a letter; a minus sign parts two numbers by itself.
void SvgPathWriter::Step(long dx, long dy) {
  document_ += dx < 0 ? "" : " ";
  AppendWhole(document_, dx);
  if (dy >= 0) document_ += ' ';
  AppendWhole(document_, dy);
  last_.x += dx;
  last_.y += dy;
  ++nodes_;
  ++written_;
}

void SvgPathWriter::Begin(DevicePoint first) {
  marked_ = false;
  Room(2);
  MoveTo(first);
  document_ += 'l';
  first_ = first;
  split_ = false;
  lineNodes_ = 1;
}

void SvgPathWriter::To(DevicePoint next) {
  if (next == last_) {
    ++leftOut_;
    return;
  }
  if (nodes_ + 1 > kMostNodes) {
    // The line goes on in a new element, from where the pen stands.
    const DevicePoint from = last_;
    Room(kMostNodes);
    MoveTo(from);
    document_ += 'l';
    split_ = true;
  }
  Step(next.x - last_.x, next.y - last_.y);
  ++lineNodes_;
}

void SvgPathWriter::End(bool closed) {
  if (lineNodes_ == 1) {
    // A line within one device unit: a dot, the length-less step the round caps draw.
    Step(0, 0);
  } else if (closed) {
    if (split_) {
      To(first_);
    } else {
      document_ += 'z';
    }
  }
  lineNodes_ = 0;
}

// A mark on the one before it draws nothing more: left out as a line's point is.
bool SvgPathWriter::SameMark(DevicePoint at) {
  if (marked_ && at == mark_) {
    ++leftOut_;
    return true;
  }
  marked_ = true;
  mark_ = at;
  return false;
}

void SvgPathWriter::Dot(DevicePoint at) {
  if (SameMark(at)) return;
  Room(2);
  MoveTo(at);
  document_ += 'l';
  Step(0, 0);
}

void SvgPathWriter::Cross(DevicePoint at, long arm) {
  if (SameMark(at)) return;
  Room(5);
  MoveTo(DevicePoint{at.x - arm, at.y - arm});
  document_ += 'l';
  Step(2 * arm, 2 * arm);
  document_ += 'm';
  Step(0, -2 * arm);
  document_ += 'l';
  Step(-2 * arm, 2 * arm);
}

void SvgPathWriter::Raw(DevicePoint start, std::string_view steps, size_t nodes) {
  marked_ = false;
  Room(nodes + 1);
  MoveTo(start);
  document_ += steps;
  nodes_ += nodes;
  written_ += nodes;
}

void SvgPathWriter::StartFormatting() {
  open_ = true;
  nodes_ = 0;
  marked_ = false;
}

bool SvgPathWriter::WriteFormattedLine(std::string_view text, size_t nodes, DevicePoint last) {
  marked_ = false;
  Room(2);
  if (nodes_ + nodes > kMostNodes) return false;
  document_ += text;
  nodes_ += nodes;
  written_ += nodes;
  last_ = last;
  split_ = false;
  lineNodes_ = 0;
  return true;
}

void SvgPathWriter::Finish() {
  if (!open_) return;
  document_ += "\"/>\n";
  open_ = false;
}

}  // namespace geoshift
