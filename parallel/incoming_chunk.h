#ifndef GEOSHIFT_PARALLEL_INCOMING_CHUNK_H_
#define GEOSHIFT_PARALLEL_INCOMING_CHUNK_H_

#include <cstdint>

#include "host/subprocess.h"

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

  // Reads what has come through the process's pipe: the rest of the frame's head, and once
  // that is there some of its message; with ReadWait::kUntilSome it waits only while the
  // pipe has nothing. False at the end of the pipe or when what came is no result.
  bool ReceiveFrom(Subprocess& from, MessageBuffers& buffers, ReadWait wait);
  // The message's buffer kept for the next chunk's, and the result let go of.
  void Release(MessageBuffers& buffers);
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_INCOMING_CHUNK_H_
