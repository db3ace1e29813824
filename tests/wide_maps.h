#ifndef GEOSHIFT_TESTS_WIDE_MAPS_H_
#define GEOSHIFT_TESTS_WIDE_MAPS_H_

#include <string_view>
#include <vector>

namespace geoshift::testing {

// The data lines of two maps whose numbers do not sit in the coordinate picture's columns:
// one in projected metres, too wide for the picture, and one in the western hemisphere,
// whose longitudes of -100 and less fill the picture to its first position.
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

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_WIDE_MAPS_H_
