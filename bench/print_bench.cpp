// The print path of a huge map: one copied line and two coordinates per point, written to
// an output channel in /tmp.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "files/channels.h"
#include "numeric/picture_format.h"
#include "print/picture_print.h"
#include "print/print_statements.h"

namespace geoshift {
namespace {

class OutputChannel {
 public:
  OutputChannel() : path_("/tmp/geoshift_print_bench_" + std::to_string(getpid()) + ".mif") {
    unlink(path_.c_str());
    OpenChannel(path_, ChannelMode::kOutput, 1, 2);
  }
  ~OutputChannel() {
    CloseChannels({2});
    unlink(path_.c_str());
  }

 private:
  std::string path_;
};

void BM_PicturePrintOfAPoint(benchmark::State& state) {
  OutputChannel channel;
  double x = 139.7671234567;
  for (auto _ : state) {
    BeginPicturePrint(2, kCoordPicture);
    PrintPictureValue(x, ItemEnding::kStayOnLine);
    PrintComputedPictureValue(static_cast<long double>(x) - 100.25L, ItemEnding::kEndLine);
    EndPicturePrint();
    x += 1e-7;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PicturePrintOfAPoint);

// The point line of a region, as the conversion prints it: one call for the statement,
// both items formed in the channel's buffer.
void BM_PointLineOfTwoCoordinates(benchmark::State& state) {
  OutputChannel channel;
  double x = 139.7671234567;
  double y = 35.6812345678;
  for (auto _ : state) {
    PrintPicturePair(2, kCoordPicture, x, y, ItemEnding::kEndLine);
    x += 1.234567e-5;
    y -= 0.987654e-5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointLineOfTwoCoordinates);

// Both texts of a point line at once, the coordinate picture's fast path, against the
// fixed conversion's general way.
void BM_CoordinatePairText(benchmark::State& state) {
  char text[kCoordinatePairRoom];
  double x = 3960.7671234567;
  double y = 1235.6812345678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TryCoordinatePairChars(x, y, text));
    x += 1.234567e-5;
    y -= 0.987654e-5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoordinatePairText);

void BM_CoordinateFieldTextTheGeneralWay(benchmark::State& state) {
  double x = 139.7671234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PictureFieldText(x, kCoordField));
    x += 1.234567e-5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoordinateFieldTextTheGeneralWay);

void BM_CopiedLine(benchmark::State& state) {
  OutputChannel channel;
  const std::string line = "    Pen (1,2,0)";
  for (auto _ : state) {
    BeginChannelPrint(2);
    PrintItem(line, ItemEnding::kEndLine);
    EndPrint();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopiedLine);

}  // namespace
}  // namespace geoshift
