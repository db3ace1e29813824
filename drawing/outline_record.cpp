/*
 * Turns outline calls into bytes, one op character followed by its numbers as eight-byte integers
 * in the machine's own byte order, and turns those bytes back into calls. When lines are formatted
 * ahead, a private writer composes each line's text while the line's own ops are held back, and
 * End records the text as one op. Operands carry no names, so a recorder method and its case in
 * the replay must change together.
 */
#include "drawing/outline_record.h"

#include <cstdint>
#include <cstring>

namespace geoshift {

namespace {

enum : char {
  kBegin = 'B',
  kTo = 'T',
  kEnd = 'E',
  kClosedEnd = 'Z',
  kDot = 'D',
  kCross = 'C',
  kRaw = 'R',
  // A line formatted ahead: its nodes (0: split, to be drawn by its shape's calls), the bytes
  // of its text, its shape, the pen's end and its text.
  kFormattedLine = 'L',
};

// The numbers are device positions, held within +-10^7 (RoundedDevicePoint), and counts.
struct RecordReader {
  std::string_view rest;
  int64_t Whole() {
    int64_t value = 0;
    // Copied rather than cast, since after one-byte ops a number may start at any address.
    std::memcpy(&value, rest.data(), sizeof value);
    rest.remove_prefix(sizeof value);
    return value;
  }
  DevicePoint Point() {
    const long x = static_cast<long>(Whole());
    return {x, static_cast<long>(Whole())};
  }
};

}  // namespace

OutlineRecorder::OutlineRecorder(std::string& record, bool formatLines)
    : record_(record), formatLines_(formatLines), lineWriter_(lineText_, "") {}

// Records nothing while a formatted line is under way, so Begin, To and End can run the same code
// in both modes.
void OutlineRecorder::Op(char op) {
  if (!inLine_) record_ += op;
}

void OutlineRecorder::Whole(long value) {
  // Widened because long has four bytes on some platforms and the reader takes eight.
  const int64_t whole = value;
  if (!inLine_) record_.append(reinterpret_cast<const char*>(&whole), sizeof whole);
}

void OutlineRecorder::Begin(DevicePoint first) {
  if (formatLines_) {
    lineText_.clear();
    inLine_ = true;
    lineWriter_.StartFormatting();
    // Taken before the line begins, so that the difference in End counts this line's nodes alone.
    lineStartNodes_ = lineWriter_.NodesWritten();
    lineWriter_.Begin(first);
  }
  Op(kBegin);
  Whole(first.x);
  Whole(first.y);
  last_ = first;
}

void OutlineRecorder::To(DevicePoint next) {
  if (next == last_) return;
  if (formatLines_) lineWriter_.To(next);
  Op(kTo);
  Whole(next.x);
  Whole(next.y);
  last_ = next;
}

void OutlineRecorder::End(bool closed) {
  Op(closed ? kClosedEnd : kEnd);
  if (!formatLines_) return;
  lineWriter_.End(closed);
  // Split, the line's text holds the start of a new element.
  const bool split = lineText_.find('"') != std::string::npos;
  // Cleared only now: the end op above is dropped for a formatted line, while the op and numbers
  // below must reach the record.
  inLine_ = false;
  Op(kFormattedLine);
  Whole(split ? 0 : static_cast<long>(lineWriter_.NodesWritten() - lineStartNodes_));
  Whole(static_cast<long>(lineText_.size()));
  Whole(static_cast<long>(shape_));
  Whole(last_.x);
  Whole(last_.y);
  record_ += lineText_;
}

void OutlineRecorder::Dot(DevicePoint at) {
  Op(kDot);
  Whole(at.x);
  Whole(at.y);
}

// Takes 25 bytes: the op and three eight-byte numbers.
void OutlineRecorder::Cross(DevicePoint at, long arm) {
  Op(kCross);
  Whole(at.x);
  Whole(at.y);
  Whole(arm);
}

void OutlineRecorder::Raw(DevicePoint start, std::string_view steps, size_t nodes) {
  Op(kRaw);
  Whole(start.x);
  Whole(start.y);
  Whole(static_cast<long>(nodes));
  Whole(static_cast<long>(steps.size()));
  record_ += steps;
}

void ReplayOutlines(std::string_view record, SvgPathWriter& writer,
                    const std::function<void(size_t shape)>& drawShape) {
  RecordReader reader{record};
  while (!reader.rest.empty()) {
    const char op = reader.rest.front();
    reader.rest.remove_prefix(1);
    switch (op) {
      case kBegin:
        writer.Begin(reader.Point());
        break;
      case kTo:
        writer.To(reader.Point());
        break;
      case kEnd:
      case kClosedEnd:
        writer.End(op == kClosedEnd);
        break;
      case kDot:
        writer.Dot(reader.Point());
        break;
      case kCross: {
        const DevicePoint at = reader.Point();
        writer.Cross(at, static_cast<long>(reader.Whole()));
        break;
      }
      case kFormattedLine: {
        const auto nodes = static_cast<size_t>(reader.Whole());
        const auto textBytes = static_cast<size_t>(reader.Whole());
        const auto shape = static_cast<size_t>(reader.Whole());
        const DevicePoint last = reader.Point();
        const std::string_view text = reader.rest.substr(0, textBytes);
        reader.rest.remove_prefix(textBytes);
        // The text is already behind the reader, so the next op is found whether the writer takes
        // the text or the shape is drawn again.
        if (nodes == 0 || !writer.WriteFormattedLine(text, nodes, last)) drawShape(shape);
        break;
      }
      case kRaw: {
        const DevicePoint start = reader.Point();
        const auto nodes = static_cast<size_t>(reader.Whole());
        const auto length = static_cast<size_t>(reader.Whole());
        writer.Raw(start, reader.rest.substr(0, length), nodes);
        reader.rest.remove_prefix(length);
        break;
      }
      default:
        // An unknown op has an unknown length, so nothing after it can be read.
        return;  // no recording of this recorder's
    }
  }
}

}  // namespace geoshift
