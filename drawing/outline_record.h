#ifndef GEOSHIFT_DRAWING_OUTLINE_RECORD_H_
#define GEOSHIFT_DRAWING_OUTLINE_RECORD_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "drawing/svg_path.h"

namespace geoshift {

// Records SvgPathWriter's calls as bytes, so that one process can outline shapes in device
// units and another write them into its document: replayed onto a writer in the state the
// shapes' own calls would have found it, the recording writes the same bytes as the calls.
// A line's point on the device position of the one before it is left out of the recording,
// as the writer leaves it out; a mark is recorded whatever came before, since whether it
// repeats the last one depends on the shapes before the recording.
//
// With formatLines, each line is recorded as its text alone, as a writer in an element with
// room for it writes it, and the shape it outlines: the writer replaying it only appends the
// text, or where the line does not fit, draws the shape again; most of a picture's writing is
// then done where the recording is made.
class OutlineRecorder {
 public:
  OutlineRecorder(std::string& record, bool formatLines);

  void Begin(DevicePoint first);
  void To(DevicePoint next);
  void End(bool closed);
  void Dot(DevicePoint at);
  void Cross(DevicePoint at, long arm);
  void Raw(DevicePoint start, std::string_view steps, size_t nodes);
  // The shape whose calls follow, which a formatted line that does not fit is drawn by again.
  void SetShape(size_t shape) { shape_ = shape; }

 private:
  void Op(char op);
  void Whole(long value);

  std::string& record_;
  DevicePoint last_;
  bool formatLines_;
  bool inLine_ = false;  // between a formatted line's Begin and End
  size_t shape_ = 0;
  std::string lineText_;      // the text of the line under way
  SvgPathWriter lineWriter_;  // which writes it
  size_t lineStartNodes_ = 0;
};

// Makes the recorded calls on writer, in order; a formatted line that does not fit where the
// writer stands is drawn by drawShape(its shape), which makes its shape's calls on writer.
void ReplayOutlines(std::string_view record, SvgPathWriter& writer,
                    const std::function<void(size_t shape)>& drawShape);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_OUTLINE_RECORD_H_
