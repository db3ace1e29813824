// The cost of a statement start, which runs before every statement of a conversion:
// the countdown step and the break flag test, with the servicing every eleventh time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "console/console_window.h"
#include "consolehost/stream_host.h"
#include "core/run_state.h"
#include "run/console_service.h"

namespace geoshift {
namespace {

// No console outside a run, so the servicing itself is not in the figure.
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

// Inside a run whose console is the stream host's, as in `printf ... | geoshift`: every
// eleventh start services the console, nearly always the quiet case, in full at each
// reading of the servicing clock.
void BM_StatementStartServicingAStreamConsole(benchmark::State& state) {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  {
    auto window = CreateConsoleWindow(
        std::make_unique<StreamHost>(devNull, devNull, devNull, /*utf8=*/false));
    TheRunState() = RunState{};
    StartFlushClock();
    SetCurrentConsole(window.get());
    TheRunState().running = true;
    uint16_t number = 0;
    for (auto _ : state) {
      Statement(number++);
      benchmark::ClobberMemory();
    }
    TheRunState() = RunState{};
    SetCurrentConsole(nullptr);
  }
  close(devNull);
}
BENCHMARK(BM_StatementStartServicingAStreamConsole);

}  // namespace
}  // namespace geoshift
