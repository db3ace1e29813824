/*
 * Reassembles a start word and a length-prefixed message from reads of any size, reusing message
 * buffers. The caller alternates Room() and Filled(): the 16-byte head fills first, then
 * TakeHead() checks the length and takes a buffer, into which later bytes go directly. Release()
 * hands that buffer back for other frames.
 */
#include "parallel/chunk_frame.h"

#include <cstring>
#include <utility>

#include "parallel/chunk_result.h"

namespace geoshift {

namespace {

uint64_t WordAt(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

std::string EncodeChunkStart(uint64_t start) {
  return std::string(reinterpret_cast<const char*>(&start), sizeof start);
}

MessageBuffers::Buffer MessageBuffers::Take(size_t length) {
  for (size_t i = 0; i < spare_.size(); ++i) {
    if (spare_[i].capacity < length) continue;
    Buffer buffer = std::move(spare_[i]);
    spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(i));
    return buffer;
  }
  const size_t capacity = length + length / 4;
  return {std::make_unique_for_overwrite<char[]>(capacity), capacity};
}

void MessageBuffers::Give(Buffer buffer) {
  // A buffer without bytes takes up no place, as when a frame is released before its head came.
  if (buffer.bytes && spare_.size() < most_) spare_.push_back(std::move(buffer));
}

std::span<char> ChunkFrameReader::Room() {
  switch (state_) {
    case State::kHead:
      return {head_ + headFilled_, kHeadBytes - headFilled_};
    case State::kMessage:
      return {message_.bytes.get() + messageFilled_, messageLength_ - messageFilled_};
    case State::kWhole:
    case State::kBroken:
      break;
  }
  return {};
}

ChunkFrameReader::State ChunkFrameReader::Filled(size_t got, MessageBuffers& buffers) {
  if (state_ == State::kHead) {
    headFilled_ += got;
    if (headFilled_ == kHeadBytes) TakeHead(buffers);
  } else if (state_ == State::kMessage) {
    messageFilled_ += got;
  }
  // Tested after either branch: a message of length 8 is whole once the head is in.
  if (state_ == State::kMessage && messageFilled_ == messageLength_) state_ = State::kWhole;
  return state_;
}

// The start is known from here, even when the length is not one a message has.
void ChunkFrameReader::TakeHead(MessageBuffers& buffers) {
  start_ = WordAt(head_);
  const uint64_t length = ChunkMessageLength(head_ + sizeof start_);
  // Set first, so that a bad length or a throwing Take() leaves the frame broken and Room() empty.
  state_ = State::kBroken;
  if (length < kLeastMessageBytes || length > kMostMessageBytes) return;
  messageLength_ = static_cast<size_t>(length);
  message_ = buffers.Take(messageLength_);
  // The length word is the message's own first bytes.
  std::memcpy(message_.bytes.get(), head_ + sizeof start_, sizeof length);
  messageFilled_ = sizeof length;
  state_ = State::kMessage;
}

void ChunkFrameReader::Release(MessageBuffers& buffers) {
  buffers.Give(std::move(message_));
  // The move leaves capacity as it was, so it is reset too; messageFilled_ stays, so Message()
  // must not be read afterwards.
  message_ = {};
}

}  // namespace geoshift
