#ifndef GEOSHIFT_TESTS_SAMPLE_MAPS_H_
#define GEOSHIFT_TESTS_SAMPLE_MAPS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The data lines of maps whose numbers do not sit in the coordinate picture's columns (each
// without its header). Two show a number's width: one in projected metres, too wide for the
// picture, and one in the western hemisphere, whose longitudes of -100 and less fill the
// picture to its first position.
inline const std::vector<std::string_view> kMetreMapLines = {
    "Region 1",
    "  4",
    "406547.2 -35000.25",
    "406600.5 -35000.25",
    "406600.5 -34950",
    "406547.2 -35000.25",
    "Pline 3",
    "406547.2 -35000.25",
    "-1234.5 99999.125",
    "12345678.5 -0.5",
    "Line 406547.2 -35000.25 406600.5 -34950",
    "Point 406547.2 -35000.25",
};

inline const std::vector<std::string_view> kWesternMapLines = {
    "Line -116.8659 -27.00003 -116.8675 -27.00091",
    "Region 1",
    "  3",
    "-116.8659 -27.00003",
    "-116.8675 -27.00091",
    "-116.8659 -27.00003",
    "Pline 2",
    "-100 -1000.5",
    "-99.5 -999.5",
    "Point -117.25 33.5",
    "Arc -117 33 -116 34 0 90",
};

// Two hold every object kind that is moved, in the tables' own layout: one in metres and one
// west of longitude -100, where a field fills its picture.
inline const std::vector<std::string_view> kEveryKindInMetresLines = {
    "Region  1",
    "  4",
    "406547.2 -35000.25",
    "406600.5 -35000.25",
    "406600.5 -34950.75",
    "406547.2 -34950.75",
    "Pline 3",
    "406500 -35100.5",
    "406550.25 -35050",
    "406600.125 -35000.75",
    "Line 406547.2 -35000.25 406600.5 -34950.75",
    "Point 406547.2 -35000.25",
    "Arc 406500 -35100 406600 -35000 0 90",
    "Ellipse 406500 -35100 406600 -35000",
    "Text",
    "    \"A\"",
    "    406547.2 -35000.25 406600.5 -34950.75",
    "    Font (\"Arial\",0,9,0)",
    "    Angle 0",
};

inline const std::vector<std::string_view> kEveryKindInTheWestLines = {
    "Region  1",
    "  4",
    "-116.8659 -27.00003",
    "-116.8675 -27.00003",
    "-116.8675 -27.00091",
    "-116.8659 -27.00091",
    "Pline 2",
    "-116.8659 -27.00003",
    "-116.8675 -27.00091",
    "Line -116.8659 -27.00003 -116.8675 -27.00091",
    "Point -116.8659 -27.00003",
    "Arc -116.9 -27.1 -116.8 -27 0 90",
    "Ellipse -116.9 -27.1 -116.8 -27",
    "Text",
    "    \"A\"",
    "    -116.8659 -27.00003 -116.8675 -27.00091",
    "    Font (\"Arial\",0,9,0)",
    "    Angle 0",
};

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_SAMPLE_MAPS_H_
