// The console's edge: what a conversion's progress line costs on a stream (code page 932
// to UTF-8 and the write), and what decoding a pasted answer costs at the terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/console_window.h"
#include "consolehost/key_decoder.h"
#include "consolehost/stream_host.h"

namespace geoshift {
namespace {

// One object keyword per hand-over, as the driver adds them to the console line; the
// argument chooses a UTF-8 locale (1) or not (0).
void BM_StreamOutputKeyword(benchmark::State& state) {
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  {
    StreamHost host(STDIN_FILENO, devNull, devNull, /*utf8=*/state.range(0) != 0);
    for (auto _ : state) host.Output("Region ");
    host.Close();
  }
  close(devNull);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 7);
}
BENCHMARK(BM_StreamOutputKeyword)->Arg(0)->Arg(1);

// The phase message "データ処理開始" with its line end, all double-byte characters.
void BM_StreamOutputJapaneseLine(benchmark::State& state) {
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::string line = "\x83\x66\x81\x5b\x83\x5e\x8f\x88\x97\x9d\x8a\x4a\x8e\x6e\r\n";
  {
    StreamHost host(STDIN_FILENO, devNull, devNull, /*utf8=*/true);
    for (auto _ : state) host.Output(line);
    host.Close();
  }
  close(devNull);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_StreamOutputJapaneseLine);

// A servicing that looks at the stream console in full, as one does at every reading of
// the servicing clock and after every keyword written to the console line.
void BM_ServiceStreamConsoleInFull(benchmark::State& state) {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  {
    auto window =
        CreateConsoleWindow(std::make_unique<StreamHost>(devNull, devNull, devNull, /*utf8=*/true));
    for (auto _ : state) benchmark::DoNotOptimize(window->Service());
    window->Close();
  }
  close(devNull);
}
BENCHMARK(BM_ServiceStreamConsoleInFull);

// A pasted answer line in UTF-8 with a special key in it.
void BM_DecodePastedAnswer(benchmark::State& state) {
  const std::string bytes =
      "\xe7\x94\xba_town_2024\x1b[D\x7f"
      "1\r";
  KeyDecoder decoder;
  int64_t now = 0;
  for (auto _ : state) benchmark::DoNotOptimize(decoder.Feed(bytes, ++now * 1000));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodePastedAnswer);

}  // namespace
}  // namespace geoshift
