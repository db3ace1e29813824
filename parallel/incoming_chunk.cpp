#include "parallel/incoming_chunk.h"

#include <span>

namespace geoshift {

namespace {

// One read of what the pipe has for the frame (nothing, when it has nothing yet and the read
// does not wait); false at the end of the pipe or when the frame is broken.
bool ReadSomeInto(Subprocess& from, ChunkFrameReader& frame, MessageBuffers& buffers,
                  ReadWait wait) {
  const PipeRead got = from.ReadSome(frame.Room(), wait);
  if (got.ended) return false;
  return got.bytes == 0 || frame.Filled(got.bytes, buffers) != ChunkFrameReader::State::kBroken;
}

}  // namespace

bool IncomingChunk::ReceiveFrom(Subprocess& from, MessageBuffers& buffers, ReadWait wait) {
  if (!frame.HaveStart()) {
    if (!ReadSomeInto(from, frame, buffers, wait)) return false;
    if (!frame.HaveStart()) return true;
  }
  if (frame.state() == ChunkFrameReader::State::kMessage &&
      !ReadSomeInto(from, frame, buffers, wait)) {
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
