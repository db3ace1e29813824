#ifndef GEOSHIFT_CONSOLE_KEY_QUEUE_H_
#define GEOSHIFT_CONSOLE_KEY_QUEUE_H_

#include <array>
#include <cstdint>

namespace geoshift {

// The keys typed but not yet taken: a ring of 256 bytes whose read and write indices wrap
// at 8 bits, so it holds at most 255 codes. Keys typed while the program is busy wait
// here for the next line read (type-ahead).
class KeyQueue {
 public:
  // Appends a code; false when the queue is full and the code was dropped (the caller
  // beeps).
  bool Append(uint8_t code);
  bool IsEmpty() const { return read_ == write_; }
  // The oldest code; only when not empty.
  uint8_t Take();
  void Clear() { read_ = write_; }

 private:
  std::array<uint8_t, 256> ring_{};
  uint8_t read_ = 0;
  uint8_t write_ = 0;
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_KEY_QUEUE_H_
