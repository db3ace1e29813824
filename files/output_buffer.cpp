#include "files/output_buffer.h"

#include <algorithm>
#include <cstring>

namespace geoshift {

void OutputBuffer::Allocate(size_t capacity) {
  bytes_ = std::make_unique_for_overwrite<char[]>(capacity);
  capacity_ = capacity;
  size_ = 0;
}

void OutputBuffer::Drop(size_t count, size_t formed) {
  if (count == 0) return;
  std::memmove(bytes_.get(), bytes_.get() + count, size_ - count + formed);
  size_ -= count;
}

// At least doubled, so that a channel whose writes keep failing gathers in linear time.
void OutputBuffer::Grow(size_t needed) {
  const size_t capacity = std::max(needed, 2 * capacity_);
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

}  // namespace geoshift
