#include "console/key_queue.h"

namespace geoshift {

bool KeyQueue::Append(uint8_t code) {
  uint8_t next = static_cast<uint8_t>(write_ + 1);
  if (next == read_) return false;  // one slot stays free so full and empty differ
  ring_[write_] = code;
  write_ = next;
  return true;
}

uint8_t KeyQueue::Take() {
  uint8_t code = ring_[read_];
  read_ = static_cast<uint8_t>(read_ + 1);
  return code;
}

}  // namespace geoshift
