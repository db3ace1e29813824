#include "tests/gdal_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace geoshift::testing {

namespace {

// Debian's interpreter, for which python3-gdal installs the bindings (another python3 on
// the PATH may not have them).
constexpr char kPython[] = "/usr/bin/python3";

// Prints "features N", then one line per feature: its geometry's name and its vertices.
// Any error of GDAL's is an exception, so a file it cannot read to its end fails the run.
constexpr char kReader[] = R"(import sys
from osgeo import gdal, ogr
gdal.UseExceptions()
ogr.UseExceptions()
source = ogr.Open(sys.argv[1])  # held: the layer lives only as long as its source
layer = source.GetLayer(0)
lines = []
for feature in layer:
    g = feature.GetGeometryRef()
    xy = []
    def walk(g):
        if g.GetGeometryCount() > 0:
            for i in range(g.GetGeometryCount()):
                walk(g.GetGeometryRef(i))
        else:
            for i in range(g.GetPointCount()):
                xy.extend(g.GetPoint_2D(i))
    if g is not None:
        walk(g)
    lines.append((g.GetGeometryName() if g is not None else 'NONE') + ''.join(' ' + repr(v) for v in xy))
print('features', len(lines))
for line in lines:
    print(line)
)";

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

bool GdalAvailable() {
  const std::string command = std::string(kPython) + " -c 'import osgeo.ogr' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

GdalReading ReadWithGdal(const std::string& mifPath) {
  GdalReading reading;
  const std::filesystem::path folder = std::filesystem::path(mifPath).parent_path();
  const std::filesystem::path script = folder / "gdal_reader.py";
  const std::filesystem::path errors = folder / "gdal_reader.err";
  std::ofstream(script) << kReader;
  const std::string command = std::string(kPython) + " '" + script.string() + "' '" + mifPath +
                              "' 2>'" + errors.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    reading.diagnostics = "cannot run " + command;
    return reading;
  }
  std::string output;
  char buffer[4096];
  while (const size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = pclose(pipe);
  reading.diagnostics = Slurp(errors);
  std::filesystem::remove(script);
  std::filesystem::remove(errors);
  if (status != 0) return reading;

  std::istringstream lines(output);
  std::string word;
  size_t count = 0;
  if (!(lines >> word >> count) || word != "features") return reading;
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    GdalFeature feature;
    fields >> feature.geometry;
    double value;
    while (fields >> value) feature.xy.push_back(value);
    reading.features.push_back(std::move(feature));
  }
  reading.read = reading.features.size() == count;
  return reading;
}

}  // namespace geoshift::testing
