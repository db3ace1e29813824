#ifndef GEOSHIFT_PARALLEL_CHUNK_FORKER_H_
#define GEOSHIFT_PARALLEL_CHUNK_FORKER_H_

#include <cstddef>

#include "conversion/driver_state.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunk_process.h"
#include "parallel/shared_chunk_slots.h"

namespace geoshift {

// A process forked by the main process at the first end test for every workers-th chunk (its
// lane, from first): it forks from its own unchanging state a chunk process that converts the
// lane's chunks one after the other, passes their results on to the main process through
// toMain in order, and forks a new one for the lane's next chunk when a chunk process ends
// without a result: the main process, which changes all the time, never forks again.
//
// Returns only in a new chunk process, which has begun its chunk through chunkProcess and
// goes on in the data loop; the forker itself ends when its lane's chunks are done.
void RunForker(const ChunkPlan& plan, SharedChunkSlots& slots, size_t first, int toMain,
               ConversionState& state, ChunkProcess& chunkProcess);

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_FORKER_H_
