// The print path of a huge map: one copied line and two coordinates per point, written to
// an output channel in /tmp.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "files/channels.h"
#include "print/picture_format.h"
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
