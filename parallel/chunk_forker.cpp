#include "parallel/chunk_forker.h"

#include "host/standard_streams.h"
#include "host/subprocess.h"
#include "parallel/chunk_frame.h"
#include "parallel/chunk_result.h"
#include "parallel/incoming_chunk.h"

namespace geoshift {

namespace {

// Sends one chunk's result on, or a result that is not clean when its process gave none.
bool PassOn(int fd, const IncomingChunk& chunk) {
  if (!chunk.haveResult) {
    const uint64_t start = chunk.HaveStart() ? chunk.start() : kNoChunkStart;
    return WriteAllTo(fd, EncodeChunkStart(start)) &&
           WriteAllTo(fd, EncodeChunkResult(ChunkResult()));
  }
  return WriteAllTo(fd, EncodeChunkStart(chunk.start())) && WriteAllTo(fd, chunk.frame.Message());
}

// Whether a chunk process goes on after the chunk's result: after a clean one (also one that
// ended inside a list), and after a chunk that had no start (it converted nothing); after
// any other it ends.
bool GoesOnAfter(const IncomingChunk& chunk) {
  return chunk.haveResult && (chunk.result.report.clean != 0 || chunk.start() == kNoChunkStart);
}

}  // namespace

void RunForker(const ChunkPlan& plan, SharedChunkSlots& slots, size_t first, int toMain,
               ConversionState& state, ChunkProcess& chunkProcess) {
  MessageBuffers buffers(plan.window);
  SubprocessSet chunkProcesses;
  size_t k = first;
  while (k < plan.count) {
    // Keeps I2: every chunk process is forked from the forker's unchanging state.
    const SubprocessSet::Started started = chunkProcesses.Start(HelperProcessSetup(), k);
    if (started.inChild) return chunkProcess.Begin(plan, slots, k, started.pipe, state);
    Subprocess* const process = started.process;
    // The chunk process's results in order, until it ends: after a chunk whose result it did
    // not give or that is not clean, a new one goes on from the lane's next chunk.
    bool ended = process == nullptr;
    do {
      IncomingChunk chunk;
      if (!ended) {
        while (!chunk.haveResult && chunk.ReceiveFrom(*process, buffers, ReadWait::kUntilSome)) {
        }
        ended = !GoesOnAfter(chunk);
      }
      if (!PassOn(toMain, chunk)) EndProcessNow(0);  // Keeps I4: one for each chunk, in order.
      chunk.Release(buffers);
      k += plan.workers;
    } while (!ended && k < plan.count);
    if (process != nullptr) {
      process->ClosePipes();
      process->Finish();
      chunkProcesses.Remove(process);
    }
  }
  EndProcessNow(0);
}

}  // namespace geoshift
