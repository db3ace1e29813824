// How fast coordinate lines go through the channels and the text parts the field cutter
// uses. Run: build with -DGEOSHIFT_BENCH=ON, then build/channels_bench.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "files/channels.h"
#include "text/text_ops.h"

namespace geoshift {
namespace {

constexpr char kPointLine[] = "135.123456789 35.987654321\r\n";
constexpr char kPointLineWithNul[] = "135.123456789\0 35.987654321\r\n";

std::string TempName(const char* stem) {
  return (std::filesystem::temp_directory_path() /
          (std::string(stem) + "-" + std::to_string(getpid())))
      .string();
}

// A million lines read to the end: plain point lines, which the reader takes whole from its
// window, and lines holding a NUL, which it takes byte by byte.
void ReadLines(benchmark::State& state, std::string_view lineBytes) {
  const std::string name = TempName("bench-in");
  {
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < 1000000; ++i) out << lineBytes;
  }
  const uint64_t bytes = std::filesystem::file_size(name);
  std::string line;
  for (auto _ : state) {
    OpenChannel(name, ChannelMode::kInput, 3, 1);
    while (AtEndOfFile(1) == 0) {
      ReadLine(1, line);
      benchmark::DoNotOptimize(line.data());
    }
    CloseChannels({1});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(state.iterations() * 1000000);
  std::filesystem::remove(name);
}

void BM_ReadLine(benchmark::State& state) { ReadLines(state, kPointLine); }
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

void BM_ReadLineWithNul(benchmark::State& state) {
  ReadLines(state, std::string_view(kPointLineWithNul, sizeof kPointLineWithNul - 1));
}
BENCHMARK(BM_ReadLineWithNul)->Unit(benchmark::kMillisecond);

void BM_WriteToChannel(benchmark::State& state) {
  const std::string name = TempName("bench-out");
  const std::string_view piece = "  135.1234567";
  for (auto _ : state) {
    std::filesystem::remove(name);
    OpenChannel(name, ChannelMode::kOutput, 1, 2);
    for (int i = 0; i < 1000000; ++i) WriteToChannel(2, piece, 0);
    CloseChannels({2});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 1000000 * piece.size()));
  std::filesystem::remove(name);
}
BENCHMARK(BM_WriteToChannel)->Unit(benchmark::kMillisecond);

// The field cutter's steps on one coordinate line: first byte, find the blank, both cuts.
void BM_CutFields(benchmark::State& state) {
  const std::string lineText = "135.123456789 35.987654321";
  for (auto _ : state) {
    std::string s = lineText;
    benchmark::DoNotOptimize(LeftPart(s, 1));
    const int32_t blank = FindText(s, " ", 1);
    std::string field = LeftPart(s, blank);
    std::string rest = Substring(s, blank + 1, static_cast<int32_t>(TextLength(s)));
    benchmark::DoNotOptimize(field.data());
    benchmark::DoNotOptimize(rest.data());
  }
}
BENCHMARK(BM_CutFields);

}  // namespace
}  // namespace geoshift
