#ifndef GEOSHIFT_FILES_OUTPUT_BUFFER_H_
#define GEOSHIFT_FILES_OUTPUT_BUFFER_H_

#include <cstddef>
#include <memory>

namespace geoshift {

// The bytes handed to an output channel and not yet written, with room after them where a
// print forms its next item in place, so that the item is never built elsewhere and copied.
class OutputBuffer {
 public:
  // Storage for capacity bytes (std::bad_alloc when there is no memory for it).
  void Allocate(size_t capacity);

  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }

  // Where count more bytes may be formed after the gathered ones. The storage grows
  // (std::bad_alloc) only when they do not fit, which a channel allows only after a failed
  // write has left more than a buffer's worth gathered.
  char* Room(size_t count) {
    if (count > capacity_ - size_) Grow(size_ + count);
    return bytes_.get() + size_;
  }
  // Where the next bytes are formed, for a caller that knows they fit.
  char* Tail() { return bytes_.get() + size_; }
  // Takes count bytes formed in the room into the gathered ones.
  void Add(size_t count) { size_ += count; }
  // Drops the first count gathered bytes (written out); the rest move to the front, and so
  // do formed bytes after them that are not yet added.
  void Drop(size_t count, size_t formed = 0);
  // Keeps only the first count gathered bytes.
  void Cut(size_t count) {
    if (count < size_) size_ = count;
  }

 private:
  void Grow(size_t needed);

  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_OUTPUT_BUFFER_H_
