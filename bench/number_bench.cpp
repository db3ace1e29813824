// Reading and writing coordinates, beside the C library's own conversions on the same data:
// TextToNumber against strtod, PictureFieldText against snprintf("%12.7f").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/float_status.h"
#include "numeric/picture_format.h"
#include "text/number_parse.h"

namespace geoshift {
namespace {

// Fields as map files hold them: longitudes and latitudes with 2 to 7 decimals, some
// negative; or, as one file usually writes them, all with 6 decimals.
std::vector<std::string> MakeCoordinateFields(bool sixDecimals) {
  std::mt19937_64 random(42);
  std::vector<std::string> out;
  for (int i = 0; i < 4096; ++i) {
    const bool longitude = (i & 1) == 0;
    const int decimals = sixDecimals ? 6 : 2 + static_cast<int>(random() % 6);
    double value = longitude ? 100.0 + static_cast<double>(random() % 6000000) / 1e5
                             : 20.0 + static_cast<double>(random() % 2500000) / 1e5;
    if (random() % 8 == 0) value = -value;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out.emplace_back(text);
  }
  return out;
}

const std::vector<std::string>& CoordinateFields() {
  static const std::vector<std::string> fields = MakeCoordinateFields(false);
  return fields;
}

const std::vector<std::string>& SixDecimalFields() {
  static const std::vector<std::string> fields = MakeCoordinateFields(true);
  return fields;
}

const std::vector<double>& CoordinateValues() {
  static const std::vector<double> values = [] {
    std::vector<double> out;
    for (const std::string& field : CoordinateFields())
      out.push_back(std::strtod(field.c_str(), nullptr));
    return out;
  }();
  return values;
}

void BM_TextToNumber(benchmark::State& state) {
  SetWorkingFloatMode();
  const auto& fields = CoordinateFields();
  const NumberTypeMask request = state.range(0) ? kDoubleNumber : kAnyNumberType;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextToNumber(fields[i], request));
    i = (i + 1) % fields.size();
  }
  state.SetLabel(request == kDoubleNumber ? "Double request" : "any type");
}
BENCHMARK(BM_TextToNumber)->Arg(0)->Arg(1);

// The Double request on fields that all have six decimals, as one file usually writes
// them: beside BM_TextToNumber/1, whose decimals vary, it shows what the reading's branch
// on each set bit of the number of decimals costs when it cannot be foreseen.
void BM_SixDecimalFields(benchmark::State& state) {
  SetWorkingFloatMode();
  const auto& fields = SixDecimalFields();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextToNumber(fields[i], kDoubleNumber));
    i = (i + 1) % fields.size();
  }
}
BENCHMARK(BM_SixDecimalFields);

// TextToNumber's fast path alone on the six-decimal fields.
void BM_CoordinateScan(benchmark::State& state) {
  SetWorkingFloatMode();
  const auto& fields = SixDecimalFields();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& field = fields[i];
    double value;
    const bool taken = TryCoordinateDouble(field, value);
    benchmark::DoNotOptimize(taken);
    benchmark::DoNotOptimize(value);
    i = (i + 1) % fields.size();
  }
}
BENCHMARK(BM_CoordinateScan);

void BM_Strtod(benchmark::State& state) {
  const auto& fields = CoordinateFields();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(fields[i].c_str(), nullptr));
    i = (i + 1) % fields.size();
  }
}
BENCHMARK(BM_Strtod);

void BM_PictureFieldText(benchmark::State& state) {
  SetWorkingFloatMode();
  const auto& values = CoordinateValues();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PictureFieldText(values[i], kCoordField));
    i = (i + 1) % values.size();
  }
}
BENCHMARK(BM_PictureFieldText);

void BM_Snprintf(benchmark::State& state) {
  const auto& values = CoordinateValues();
  size_t i = 0;
  char text[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%12.7f", values[i]));
    benchmark::ClobberMemory();
    i = (i + 1) % values.size();
  }
}
BENCHMARK(BM_Snprintf);

}  // namespace
}  // namespace geoshift
