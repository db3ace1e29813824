/*
 * Builds the one-line JSON record of a map from what is known of its run. Each optional part is
 * written as null when absent, so the set of keys stays the same. The helpers turn extents, counts
 * and bounds into JSON values, and MapSummaryLine joins them in a fixed order.
 */
#include "cli/map_summary.h"

#include "cli/json_text.h"
#include "host/charset.h"

namespace geoshift {

namespace {

std::string Box(double minX, double minY, double maxX, double maxY) {
  return "[" + JsonNumber(minX) + "," + JsonNumber(minY) + "," + JsonNumber(maxX) + "," +
         JsonNumber(maxY) + "]";
}

// An extent as its box; null when it holds no coordinate.
std::string ExtentJson(const CoordinateExtent& extent) {
  // A single point has equal minimum and maximum and still gives a box, of no width or height.
  if (extent.minX() > extent.maxX()) return "null";
  return Box(extent.minX(), extent.minY(), extent.maxX(), extent.maxY());
}

// {"Name":count,...} of every kind, in the kinds' order.
template <typename Counts, typename NameOf>
std::string CountsJson(const Counts& counts, NameOf nameOf) {
  std::string json = "{";
  for (size_t kind = 0; kind < counts.size(); ++kind) {
    if (kind != 0) json += ",";
    // The index is the kind, so nameOf must number the kinds as the counts do.
    json += JsonString(nameOf(kind)) + ":" + std::to_string(counts[kind]);
  }
  return json + "}";
}

std::string BoundsJson(const RunSummary& run) {
  const DeclaredBounds& bounds = run.bounds;
  if (!bounds.declared) return "null";
  // The clause as the header writes it: code page 932 bytes, as UTF-8 where they are text.
  const std::string text = Cp932ToUtf8(bounds.shown).value_or(bounds.shown);
  // A clause that does not convert keeps its raw bytes, and JsonString then escapes those that are
  // not UTF-8.
  return "{\"declared\":" + Box(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY) +
         ",\"text\":" + JsonString(text) +
         ",\"outside\":" + (run.outsideBounds ? "true" : "false") +
         ",\"rewritten\":" + (run.boundsRewritten ? "true" : "false") + "}";
}

}  // namespace

std::string MapSummaryLine(const MapSummary& summary) {
  std::string json = "{\"map\":" + JsonString(summary.map);
  json += ",\"output\":" + (summary.output ? JsonString(*summary.output) : "null");
  json += ",\"status\":" + std::to_string(summary.status);
  if (summary.run) {
    const RunSummary& run = *summary.run;
    json += ",\"objects\":" + CountsJson(run.objects, ObjectKindName);
    json += ",\"unmoved\":" + CountsJson(run.unmoved.counts, UnmovedKindName);
    json += ",\"extent_before\":" + ExtentJson(run.read);
    json += ",\"extent_after\":" + ExtentJson(run.written);
    json += ",\"bounds\":" + BoundsJson(run);
  } else {
    // These five keys must stay the same as those written in the branch above, or a reader would
    // find some missing when no run reported.
    json +=
        ",\"objects\":null,\"unmoved\":null,\"extent_before\":null,\"extent_after\":null,"
        "\"bounds\":null";
  }
  json += ",\"seconds\":" + (summary.seconds ? JsonNumber(*summary.seconds) : "null");
  return json + "}\n";
}

}  // namespace geoshift
