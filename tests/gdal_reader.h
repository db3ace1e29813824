#ifndef GEOSHIFT_TESTS_GDAL_READER_H_
#define GEOSHIFT_TESTS_GDAL_READER_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace geoshift::testing {

// One feature as GDAL reads it: its geometry's name (POINT, LINESTRING, POLYGON, ...) and
// every vertex of it in order, x and y by turns (the rings and parts one after the other).
struct GdalFeature {
  std::string geometry;
  std::vector<double> xy;
};

// What GDAL read from a MIF file.
struct GdalReading {
  bool read = false;        // false when GDAL could not read the file to its end
  std::string diagnostics;  // what the reader said when it could not
  std::vector<GdalFeature> features;
};

// Whether GDAL's Python bindings can be run here (scripts/install-deps installs them), and
// every feature of the MIF file read through them, each vertex at full precision.
bool GdalPythonAvailable();
GdalReading ReadWithGdalPython(const std::string& mifPath);

// Whether GDAL's ogrinfo can be run here (gdal-bin), and every feature of the MIF file as
// `ogrinfo -ro -al -q` prints it: each geometry as text, with 15 significant digits.
bool OgrinfoAvailable();
GdalReading ReadWithOgrinfo(const std::string& mifPath);

// One of the two ways to read a map with GDAL, for a test to run with each.
struct GdalReader {
  const char* name;
  bool (*available)();
  GdalReading (*read)(const std::string& mifPath);
};

inline void PrintTo(const GdalReader& reader, std::ostream* os) { *os << reader.name; }

inline const GdalReader kGdalReaders[] = {
    {"Ogrinfo", OgrinfoAvailable, ReadWithOgrinfo},
    {"Python", GdalPythonAvailable, ReadWithGdalPython},
};

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_GDAL_READER_H_
