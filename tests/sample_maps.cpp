#include "tests/sample_maps.h"

#include <algorithm>

#include "tests/map_run.h"

namespace geoshift::testing {

namespace {

// No line of the sample is longer than this: a line that straddles the point where reading
// stopped has at most this much of it before that point.
constexpr size_t kLongestLine = 64;
constexpr std::string_view kHeaderEnd = "Data\r\n\r\n";

}  // namespace

::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first differing at offset " << at;
}

size_t RepeatedMap::MostOutputBefore(uint64_t offset) const {
  if (offset <= header) return static_cast<size_t>(offset);
  // Every block that had begun may have been converted whole.
  const size_t begun = static_cast<size_t>((offset - header + inputBlock - 1) / inputBlock);
  return std::min(header + begun * outputBlock, converted.size() - 1);
}

size_t RepeatedMap::LeastOutputBefore(uint64_t offset) const {
  if (offset <= header + kLongestLine) return 0;
  // Every block that ended before the line being read is converted.
  const size_t ended = static_cast<size_t>((offset - header - kLongestLine) / inputBlock);
  return header + ended * outputBlock;
}

bool RepeatedMap::IsConvertedPrefix(std::string_view bytes) const {
  return bytes.size() < converted.size() &&
         std::string_view(converted).substr(0, bytes.size()) == bytes;
}

RepeatedMap RepeatedSampleMap(int copies) {
  const std::string sample = ReadSourceFile("examples/town.mif");
  const std::string sampleConverted = ReadSourceFile("tests/fixtures/town_new.mif");
  RepeatedMap map;
  map.header = sample.find(kHeaderEnd) + kHeaderEnd.size();
  const std::string_view body = std::string_view(sample).substr(map.header);
  // The converted sample: the same header, the converted body, the closing byte.
  const std::string_view bodyConverted =
      std::string_view(sampleConverted).substr(map.header, sampleConverted.size() - 1 - map.header);
  map.inputBlock = body.size();
  map.outputBlock = bodyConverted.size();
  map.input.reserve(map.header + body.size() * copies);
  map.converted.reserve(map.header + bodyConverted.size() * copies + 1);
  map.input = sample.substr(0, map.header);
  map.converted = map.input;
  for (int i = 0; i < copies; ++i) {
    map.input += body;
    map.converted += bodyConverted;
  }
  map.converted += '\x1a';
  return map;
}

std::string SampleAnswers(std::string_view name) {
  return Answers(name, "0", "0", "-0.0032", "0.0032", "0", "1", "1");
}

}  // namespace geoshift::testing
