#ifndef GEOSHIFT_CONVERSION_COUNTED_LOOP_H_
#define GEOSHIFT_CONVERSION_COUNTED_LOOP_H_

#include <cstdint>

namespace geoshift {

// The counted loop of the handlers: a counter runs from 1 to a limit taken when the loop
// starts (later changes of the limit's source do not matter). The test comes before every
// pass, so a limit below 1 runs no pass and a count of 0 eats no input line; the last pass
// leaves the counter at the limit instead of stepping past it, so a limit of 2147483647
// ends without overflow.
//
//   CountedLoop loop(state.innerCounter, state.pointCount);
//   while (loop.Running()) { ...body...; Statement(end); loop.Step(); }
// See docs/behaviour.md, "A count is a 32-bit integer".
// See docs/behaviour.md, "A count below 1 runs no pass".
class CountedLoop {
 public:
  CountedLoop(int32_t& counter, int32_t limit)
      : counter_(counter), limit_(limit), running_(limit >= 1) {
    counter_ = 1;
  }

  bool Running() const { return running_; }

  bool FirstPass() const { return counter_ == 1; }
  // The passes left, this one among them (while running).
  int32_t Remaining() const { return limit_ - counter_ + 1; }

  // The end of `passes` passes at once (1 to Remaining()), as that many Steps leave the loop:
  // for point lines converted elsewhere (conversion/point_list_seam.h).
  void StepOver(int32_t passes) {
    counter_ += passes - 1;
    Step();
  }

  // The end of a pass: the next pass, or the end of the loop at the limit.
  void Step() {
    if (counter_ >= limit_) {
      running_ = false;
    } else {
      ++counter_;
    }
  }

 private:
  int32_t& counter_;
  int32_t limit_;
  bool running_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_COUNTED_LOOP_H_
