#ifndef GEOSHIFT_PARALLEL_CHUNK_FRAME_H_
#define GEOSHIFT_PARALLEL_CHUNK_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace geoshift {

// How one chunk's result travels through a pipe, from its chunk process to its forker and
// from there to the main process: the chunk's start first (8 bytes, sent as soon as it is
// found), then the result's message (see chunk_result.h), whose own first 8 bytes are its
// length. The start and the length together are the frame's head.

// The start of a chunk for which no line was found to begin it.
inline constexpr uint64_t kNoChunkStart = UINT64_MAX;
// A message claims at least its own length word, and never more than any chunk's result
// could be: a length outside that is a broken pipe's, not a result's.
inline constexpr uint64_t kLeastMessageBytes = 8;
inline constexpr uint64_t kMostMessageBytes = uint64_t{1} << 40;

// The start's 8 bytes as they travel.
std::string EncodeChunkStart(uint64_t start);

// Buffers of messages let go of, kept for the next ones: fresh memory for every chunk costs
// more in page faults than the copy into it. Room for the most kept is taken at once, so
// that giving a buffer back never allocates, even while a chunk is handed over.
class MessageBuffers {
 public:
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
  };

  MessageBuffers() = default;
  explicit MessageBuffers(size_t most) : most_(most) { spare_.reserve(most); }

  // A spare buffer of at least length bytes (the first that fits), else a new one with a
  // quarter more; throws std::bad_alloc when there is no memory for it.
  Buffer Take(size_t length);
  // Kept for a later Take while fewer than the most are kept.
  void Give(Buffer buffer);

 private:
  size_t most_ = 0;
  std::vector<Buffer> spare_;
};

// Gathers one chunk's frame in the pieces a pipe gives it: the caller reads into Room() and
// tells Filled() how much came.
class ChunkFrameReader {
 public:
  enum class State {
    kHead,     // the head is not all there yet
    kMessage,  // the start is known; the message is coming
    kWhole,    // the message is all there
    kBroken,   // the head claims a length no message has
  };

  // Where the next bytes go: the rest of the head, else the rest of the message. Empty once
  // the frame is whole or broken.
  std::span<char> Room();
  // got bytes (more than 0) were put at Room(). Taking the message's buffer from buffers
  // may throw std::bad_alloc.
  State Filled(size_t got, MessageBuffers& buffers);

  State state() const { return state_; }
  // Whether the head, and so the start, has come (a broken frame's start is known too).
  bool HaveStart() const { return state_ != State::kHead; }
  uint64_t start() const { return start_; }
  // The whole message, length word first; valid while the frame is whole.
  std::string_view Message() const { return {message_.bytes.get(), messageFilled_}; }

  // The message's buffer back to buffers; the frame keeps its start and state.
  void Release(MessageBuffers& buffers);

 private:
  static constexpr size_t kHeadBytes = 16;

  void TakeHead(MessageBuffers& buffers);

  State state_ = State::kHead;
  char head_[kHeadBytes] = {};
  size_t headFilled_ = 0;
  uint64_t start_ = kNoChunkStart;
  MessageBuffers::Buffer message_;
  size_t messageLength_ = 0;
  size_t messageFilled_ = 0;
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_FRAME_H_
