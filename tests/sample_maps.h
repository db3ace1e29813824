#ifndef GEOSHIFT_TESTS_SAMPLE_MAPS_H_
#define GEOSHIFT_TESTS_SAMPLE_MAPS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace geoshift::testing {

// Whether two files' bytes are the same; on a mismatch, the sizes and the first offset
// where they part, instead of the whole of two large files.
::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);

// The sample map's data section (every object kind) repeated, with the output a complete
// conversion gives, made from the hand-checked converted sample rather than by the program.
// Each copy of the data section is a block; a block's output depends on nothing around it,
// so how far the output has got can be bounded from how far the input was read.
struct RepeatedMap {
  std::string input;
  std::string converted;  // the whole output file, closing 0x1A included
  size_t header = 0;      // the header's size, the same in both
  size_t inputBlock = 0;
  size_t outputBlock = 0;

  // The output handed over, at most and at least, once reading stopped at input offset.
  size_t MostOutputBefore(uint64_t offset) const;
  size_t LeastOutputBefore(uint64_t offset) const;
  // Whether bytes are the first bytes of the converted map (its closing byte excluded).
  bool IsConvertedPrefix(std::string_view bytes) const;
};

RepeatedMap RepeatedSampleMap(int copies);

// The answers the sample was converted with, for the map of that name, one per line.
std::string SampleAnswers(std::string_view name);

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_SAMPLE_MAPS_H_
