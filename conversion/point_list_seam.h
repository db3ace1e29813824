#ifndef GEOSHIFT_CONVERSION_POINT_LIST_SEAM_H_
#define GEOSHIFT_CONVERSION_POINT_LIST_SEAM_H_

#include <cstdint>

#include "conversion/counted_loop.h"
#include "conversion/driver_state.h"
#include "conversion/point_line.h"

namespace geoshift {

// Where the point lines of a list may be converted elsewhere: a map cut into chunks that
// other processes convert (parallel/) watches the point loops of the Region and Pline
// handlers, and of the Multipoint handler where every kind is moved (ConvertPointList). At the top
// of each pass, before the point line is read, the watcher is told how many passes are left (this
// one among them), whether this is the list's first and which statement prints a point line of the
// list; it answers how many of them it has taken as converted: none, or up to all of them, whose
// output it has handed over, whose lines it has moved the read position past and after which it
// leaves the statement number at the print, exactly as the loop would have. The loop then ends
// those passes at once. After the loop's last pass the watcher is told of the list's end, with no
// passes left; it takes nothing then.
struct PointPass {
  int32_t remaining = 0;
  bool first = false;
  uint16_t printStatement = 0;
};
using PointListWatcher = int32_t (*)(ConversionState& state, const PointPass& pass);

namespace point_list_detail {
// Constant-initialised and tested inline: a run without chunks pays one test a point line.
inline constinit PointListWatcher watcher = nullptr;
}  // namespace point_list_detail

// The watcher from now on; nullptr for none.
inline void WatchPointLists(PointListWatcher watcher) { point_list_detail::watcher = watcher; }

// Whether a watcher is there. It is set only at the data loop's end tests, never inside a
// list, so a list's loop may ask once; it may go inside a watched list (chunks given up).
inline bool PointListsWatched() { return point_list_detail::watcher != nullptr; }

// The passes of the list taken elsewhere at the top of a pass.
inline int32_t PointLinesTakenAt(ConversionState& state, const PointPass& pass) {
  if (point_list_detail::watcher == nullptr) [[likely]]
    return 0;
  return point_list_detail::watcher(state, pass);
}

// The list's end, after the loop.
inline void PointListEnds(ConversionState& state) {
  if (point_list_detail::watcher == nullptr) [[likely]]
    return;
  point_list_detail::watcher(state, PointPass{});
}

// A list's point lines, one a pass, with the steps numbered statements: the one point loop of
// every handler whose list chunks may start and end inside. While chunks are converted
// elsewhere, the lines of a run taken from them end as many passes; otherwise the loop is the
// plain one, apart from the watched one so that the loop every point line takes has nothing
// else in it.
// See docs/behaviour.md, "A large map is converted on every processor".
inline void ConvertPointList(ConversionState& state, CountedLoop& points,
                             const PointLineStatements& statements) {
  if (!PointListsWatched()) [[likely]] {
    while (points.Running()) {
      ConvertPointLineOf(state, statements);
      points.Step();
    }
    return;
  }
  while (points.Running()) {
    if (const int32_t taken =
            PointLinesTakenAt(state, {points.Remaining(), points.FirstPass(), statements.print})) {
      points.StepOver(taken);
      continue;
    }
    ConvertPointLineOf(state, statements);
    points.Step();
  }
  PointListEnds(state);
}

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_POINT_LIST_SEAM_H_
