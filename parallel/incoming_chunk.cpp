#include "parallel/incoming_chunk.h"

#include <span>

#include "host/forked_processes.h"

namespace geoshift {

namespace {

// One read of what fd has for the frame; false at the end of the pipe or when the frame is
// broken.
bool ReadSomeInto(int fd, ChunkFrameReader& frame, MessageBuffers& buffers) {
  const std::span<char> room = frame.Room();
  const size_t got = ReadSomeFrom(fd, room.data(), room.size());
  return got != 0 && frame.Filled(got, buffers) != ChunkFrameReader::State::kBroken;
}

}  // namespace

bool IncomingChunk::ReceiveFrom(int fd, MessageBuffers& buffers) {
  if (!frame.HaveStart()) {
    if (!ReadSomeInto(fd, frame, buffers)) return false;
    if (!frame.HaveStart()) return true;
  }
  if (frame.state() == ChunkFrameReader::State::kMessage && !ReadSomeInto(fd, frame, buffers)) {
    return false;
  }
  if (frame.state() == ChunkFrameReader::State::kWhole) {
    haveResult = DecodeChunkResult(frame.Message(), result);
    if (!haveResult) return false;
  }
  return true;
}

void IncomingChunk::Release(MessageBuffers& buffers) {
  frame.Release(buffers);
  result = ChunkResultView();
}

}  // namespace geoshift
