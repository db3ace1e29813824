#ifndef GEOSHIFT_CLI_MAP_SUMMARY_H_
#define GEOSHIFT_CLI_MAP_SUMMARY_H_

#include <optional>
#include <string>

#include "driver/conversion_driver.h"

namespace geoshift {

// What --json says of one map. Names are UTF-8 where they are text in code page 932 (the
// map's name as the run reads it), else their bytes as given (JsonString escapes them).
struct MapSummary {
  std::string map;
  std::optional<std::string> output;  // the new map's name; none when no run began
  int status = 0;                     // the map's exit status, as the batch counts it
  std::optional<double> seconds;      // the run's time; none when no run began
  std::optional<RunSummary> run;      // none when the run did not report
};

// One JSON object on one line, ending in a line feed:
// {"map":"town.mif","output":"town_new.mif","status":0,
//  "objects":{"Region":1,...},"unmoved":{"Rect":0,...},
//  "extent_before":[minX,minY,maxX,maxY],"extent_after":[...],
//  "bounds":{"declared":[minX,minY,maxX,maxY],"text":"Bounds (0, 0) (10, 10)",
//            "outside":false,"rewritten":false},
//  "seconds":0.012}
// Every key is always there: null for what is not known (no run, an empty extent, no Bounds
// declared).
// See docs/behaviour.md, "A machine-readable line per map".
std::string MapSummaryLine(const MapSummary& summary);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_MAP_SUMMARY_H_
