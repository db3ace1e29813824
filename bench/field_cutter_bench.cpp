// The field cutter and the count conversion run for every field of every coordinate line;
// these measure one point line's worth of cutting.
#include <benchmark/benchmark.h>

#include <string>

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "run/run_control.h"

namespace geoshift {
namespace {

// The cutter is called from the program's own module, as in a run; otherwise every cut
// would change the module twice.
void EnterTheProgramsModule() { SetCurrentModule(kModuleName); }

void BM_CutPointLine(benchmark::State& state) {
  const std::string line = "139.7671234567 35.68123456";
  std::string s;
  s.reserve(64);
  EnterTheProgramsModule();
  for (auto _ : state) {
    s = line;  // as the data loop reads a line into a buffer it keeps
    benchmark::DoNotOptimize(DATA_KIRIDASHI(s));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_CutPointLine);

// The form the coordinate fields are cut with: the field as a view of a reused room.
void BM_CutPointLineIntoRoom(benchmark::State& state) {
  const std::string line = "139.7671234567 35.68123456";
  static CutFieldRoom room;
  std::string s;
  s.reserve(64);
  EnterTheProgramsModule();
  for (auto _ : state) {
    s = line;
    benchmark::DoNotOptimize(DATA_KIRIDASHI(s, room));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_CutPointLineIntoRoom);

void BM_CutIndentedBoxLine(benchmark::State& state) {
  const std::string line = "  139.5540   35.3262   139.5600   35.3272";
  std::string s;
  s.reserve(64);
  EnterTheProgramsModule();
  for (auto _ : state) {
    s = line;
    for (int field = 0; field < 4; ++field) benchmark::DoNotOptimize(DATA_KIRIDASHI(s));
  }
}
BENCHMARK(BM_CutIndentedBoxLine);

}  // namespace
}  // namespace geoshift
