// The cost of a statement start, which runs before every statement of a conversion:
// the countdown step and the break flag test, with the servicing every eleventh time
// (no console outside a run, so the servicing itself is not in the figure).
#include <benchmark/benchmark.h>

#include "run/run_state.h"

namespace geoshift {
namespace {

void BM_StatementStart(benchmark::State& state) {
  TheRunState() = RunState{};
  uint16_t number = 0;
  for (auto _ : state) {
    Statement(number++);
    benchmark::ClobberMemory();
  }
  TheRunState() = RunState{};
}
BENCHMARK(BM_StatementStart);

}  // namespace
}  // namespace geoshift
