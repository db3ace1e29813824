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

// Runs the shell command with its standard error sent to the file errors: gives its standard
// output, its exit status in status and what it said on standard error in diagnostics.
std::string Output(const std::string& command, const std::filesystem::path& errors, int& status,
                   std::string& diagnostics) {
  FILE* pipe = popen((command + " 2>'" + errors.string() + "'").c_str(), "r");
  if (pipe == nullptr) {
    diagnostics = "cannot run " + command;
    status = -1;
    return {};
  }
  std::string output;
  char buffer[4096];
  while (const size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  status = pclose(pipe);
  diagnostics = Slurp(errors);
  std::filesystem::remove(errors);
  return output;
}

}  // namespace

bool GdalPythonAvailable() {
  const std::string command = std::string(kPython) + " -c 'import osgeo.ogr' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

GdalReading ReadWithGdalPython(const std::string& mifPath) {
  GdalReading reading;
  const std::filesystem::path folder = std::filesystem::path(mifPath).parent_path();
  const std::filesystem::path script = folder / "gdal_reader.py";
  const std::filesystem::path errors = folder / "gdal_reader.err";
  std::ofstream(script) << kReader;
  const std::string command = std::string(kPython) + " '" + script.string() + "' '" + mifPath + "'";
  int status = 0;
  const std::string output = Output(command, errors, status, reading.diagnostics);
  std::filesystem::remove(script);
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

bool OgrinfoAvailable() { return std::system("ogrinfo --version >/dev/null 2>&1") == 0; }

GdalReading ReadWithOgrinfo(const std::string& mifPath) {
  GdalReading reading;
  const std::filesystem::path errors = std::filesystem::path(mifPath).parent_path() / "ogrinfo.err";
  int status = 0;
  const std::string output =
      Output("ogrinfo -ro -al -q '" + mifPath + "'", errors, status, reading.diagnostics);
  // ogrinfo goes on after an error of the driver's, so what it says counts as well.
  if (status != 0 || reading.diagnostics.find("ERROR") != std::string::npos) return reading;

  // Each feature is a block from its "OGRFeature(" line; its geometry, when it has one, is
  // the block's line of two blanks, the geometry's name and a blank ("  POINT (1 2)").
  static constexpr const char* kGeometries[] = {
      "GEOMETRYCOLLECTION", "MULTIPOLYGON", "MULTILINESTRING", "POLYGON", "LINESTRING",
      "MULTIPOINT",         "POINT"};
  for (size_t at = output.find("OGRFeature("); at != std::string::npos;) {
    const size_t next = output.find("OGRFeature(", at + 1);
    const std::string block = output.substr(at, next - at);
    at = next;
    GdalFeature feature{"NONE", {}};
    for (const char* name : kGeometries) {
      const size_t start = block.find(std::string("\n  ") + name + " ");
      if (start == std::string::npos) continue;
      feature.geometry = name;
      const size_t end = block.find('\n', start + 1);
      const std::string text = block.substr(start + 3 + feature.geometry.size(),
                                            end - start - 3 - feature.geometry.size());
      for (const char* p = text.c_str(); *p != '\0';) {
        char* after = nullptr;
        const double value = std::strtod(p, &after);
        if (after == p) {
          ++p;
          continue;
        }
        feature.xy.push_back(value);
        p = after;
      }
      break;
    }
    reading.features.push_back(std::move(feature));
  }
  reading.read = true;
  return reading;
}

}  // namespace geoshift::testing
