#ifndef GEOSHIFT_PARALLEL_CHUNKED_CONVERSION_H_
#define GEOSHIFT_PARALLEL_CHUNKED_CONVERSION_H_

#include "conversion/driver_state.h"

namespace geoshift {

// One large map converted on several processors. When the data loop first reaches its end
// test, and the map is large enough and more than one worker is wanted, the rest of the map
// is cut into chunks (chunk_plan.h), each starting (as a guess) at an object's keyword line.
// Each chunk is converted by a forked process running the same data loop over it
// (chunk_process.h), and the data loop, at each of its end tests, takes the results that
// start exactly where it stands, in order (chunk_acceptance.h); everywhere else it simply
// goes on itself. The invariants I1 to I11 that the files of parallel/ cite ("Keeps I2.") are
// listed, with why they make the result the sequential one, in chunked_conversion.cpp.

// The workers of the runs in this process, as --jobs of the command line gives them; 0
// (the default) lets the settings store or the processors decide.
void SetChunkWorkers(unsigned workers);

// At the start of each conversion: the next end test decides afresh.
void PrepareChunkedConversion();

namespace chunk_detail {
// False once this run's data loop is known to go on alone. The one value of a chunked
// conversion kept outside its state object (chunked_conversion.cpp): the data loop tests it
// inline at every end test, so that a run on one processor pays a single test for them.
inline constinit bool engaged = true;
void TakeChunksAtEndTest(ConversionState& state);
}  // namespace chunk_detail

// Thrown in a chunk process only, from the top of a point loop's pass, when its chunk ends
// inside the list: the object in hand is left unfinished (it is the main process's), and the
// data loop that catches it goes on at its end test, where the process begins the lane's
// next chunk. Keeps I9 (chunked_conversion.cpp).
struct LeaveObjectForNextChunk {};

// The data loop's one hook, at its end test: where
// chunks were converted elsewhere, their results are taken here and the read position is
// moved past them. In a chunk process it ends the process at the chunk's end.
inline void AtDataLoopEndTest(ConversionState& state) {
  if (chunk_detail::engaged) [[unlikely]]
    chunk_detail::TakeChunksAtEndTest(state);
}

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNKED_CONVERSION_H_
