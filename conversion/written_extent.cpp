#include "conversion/written_extent.h"

#include "conversion/unmoved_lines.h"
#include "text/escaped_names.h"

namespace geoshift {

namespace {

// 変換した座標がBoundsの外にある ("converted coordinates lie outside the Bounds"). The
// literal is cut where an ASCII letter that is a hex digit follows an escape.
constexpr std::string_view kOutsideBounds =
    "\x95\xcf\x8a\xb7\x82\xb5\x82\xbd\x8d\xc0\x95\x57\x82\xaa"
    "Bounds\x82\xcc\x8a\x4f\x82\xc9\x82\xa0\x82\xe9";  // 30 bytes

}  // namespace

bool LiesOutside(const CoordinateExtent& extent, const DeclaredBounds& bounds) {
  if (!bounds.declared) return false;
  // An empty extent's infinities lie inside every box.
  return extent.minX() < bounds.minX || extent.minY() < bounds.minY ||
         extent.maxX() > bounds.maxX || extent.maxY() > bounds.maxY;
}

std::string OutsideBoundsNote(const CoordinateExtent& extent, const DeclaredBounds& bounds,
                              std::string_view mapName) {
  if (!LiesOutside(extent, bounds)) return {};
  // See docs/behaviour.md, "Names on standard error show their control bytes escaped".
  return EscapedName(mapName, ShownCharset::kCp932) + ": " + std::string(kOutsideBounds) + ": " +
         bounds.shown + std::string(kMovedByTheOption) + "\n";
}

}  // namespace geoshift
