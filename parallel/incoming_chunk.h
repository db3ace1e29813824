#ifndef GEOSHIFT_PARALLEL_INCOMING_CHUNK_H_
#define GEOSHIFT_PARALLEL_INCOMING_CHUNK_H_

#include <cstdint>

#include "parallel/chunk_frame.h"
#include "parallel/chunk_result.h"

namespace geoshift {

// One chunk's result as it comes through a pipe, to a forker from its chunk process or to
// the main process from a forker: its frame, and once that is whole the result it holds.
struct IncomingChunk {
  ChunkFrameReader frame;
  bool ended = false;  // nothing more will come for it (kept by the main process)
  bool haveResult = false;
  ChunkResultView result;

  bool HaveStart() const { return frame.HaveStart(); }
  uint64_t start() const { return frame.start(); }

  // Reads what has come through fd: the rest of the frame's head, and once that is there
  // some of its message (blocking only while fd has nothing). False at the end of the pipe
  // or when what came is no result.
  bool ReceiveFrom(int fd, MessageBuffers& buffers);
  // The message's buffer kept for the next chunk's, and the result let go of.
  void Release(MessageBuffers& buffers);
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_INCOMING_CHUNK_H_
