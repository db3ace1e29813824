#ifndef GEOSHIFT_TESTS_GDAL_READER_H_
#define GEOSHIFT_TESTS_GDAL_READER_H_

#include <optional>
#include <string>
#include <vector>

namespace geoshift::testing {

// One feature as GDAL reads it: its geometry's name (POINT, LINESTRING, POLYGON, ...) and
// every vertex of it in order, x and y by turns (the rings and parts one after the other).
struct GdalFeature {
  std::string geometry;
  std::vector<double> xy;
};

// What GDAL read from a MIF file, through Debian's Python bindings (python3-gdal).
struct GdalReading {
  bool read = false;        // false when GDAL could not read the file to its end
  std::string diagnostics;  // what the reader said when it could not
  std::vector<GdalFeature> features;
};

// Whether GDAL's Python bindings can be run here (scripts/install-deps installs them).
bool GdalAvailable();

// Reads every feature of the MIF file with GDAL.
GdalReading ReadWithGdal(const std::string& mifPath);

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_GDAL_READER_H_
