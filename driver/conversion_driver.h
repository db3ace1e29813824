#ifndef GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
#define GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/driver_state.h"
#include "conversion/written_extent.h"

namespace geoshift {

// The tool's main routine: the dialogue, the files, the header copy and the data loop.
// Never returns: its last statement is the end statement.
void runConversion();

// The extension the typed name's map is looked for under first, ".mif" unless set: the
// command line sets the one its map was given with (".MIF"). The other spellings of its
// letters' cases are tried after it (FoundExtension).
void SetInputSuffix(std::string_view suffix);
// The extension the last run's map was found under (".MIF"), which its new map keeps.
std::string_view MapExtension();

// Where the command line's -o puts the new map, instead of <name>_new beside the map: base is
// the typed name (code page 932) without its extension, suffix the extension it is given
// (".mif", ".MIF"), or empty for the one the map is found under. The attribute table's copy
// is base with the table's own spelling of its extension, or with suffix's spelling of
// ".mid" when suffix is given (out.MIF gives out.MID). Empty base: <name>_new as ever.
// See docs/behaviour.md, "The output path is chosen on the command line".
void SetOutputName(std::string_view base, std::string_view suffix);
// Whether the command line sends the new map to standard output (the map "-"): then a stop's
// line on standard error names no working file, which the user never sees.
// See docs/behaviour.md, "A map on standard input is converted to standard output".
void SetNewMapOnStandardOutput(bool onStandardOutput);
// The name the last run's new map was given (typed, code page 932).
std::string NewMapName();
// Whether the runs of this process replace an existing new map and new table (--force), in
// the step that names each finished file; never the map itself nor its table.
// See docs/behaviour.md, "An output is replaced only on request".
void SetReplaceOutputs(bool replace);

// Whether the runs of this process move every kind: the command line decides it from
// --all-objects. Left unset (the dialogue), the settings file decides: MoveAllObjects=1.
// See docs/behaviour.md, "Every kind is moved on request".
void SetMoveAllObjects(bool moveAll);
inline constexpr std::string_view kMoveAllObjectsSetting = "MoveAllObjects";

// Whether the runs of this process leave out their notes (the unmoved lines, the Bounds,
// the answers not used as typed), so that standard error holds only errors: the command
// line's -q.
// See docs/behaviour.md, "-q leaves only the errors".
void SetQuietNotes(bool quiet);
// Whether the runs of this process keep the extents of the coordinates they read and wrote
// (keepBothExtents), for the command line's --json.
void SetKeepExtents(bool keep);

// What the last run did, for its machine-readable line: the objects moved and the lines
// copied unmoved by kind, the Bounds the header declared, whether the run rewrote them
// (every kind moved) or wrote a coordinate outside them (they were left), and the extents
// of the coordinates it moved, before and after (empty unless SetKeepExtents).
struct RunSummary {
  ObjectCounts objects;
  UnmovedLines unmoved;
  DeclaredBounds bounds;
  bool boundsRewritten = false;
  bool outsideBounds = false;
  CoordinateExtent read;
  CoordinateExtent written;
};
RunSummary LastRunSummary();

// How many objects of each kind the last run handed to a handler (ObjectKindCount).
const ObjectCounts& ConvertedObjects();
// The keyword of each kind, without its blank ("Region", "Roundrect").
std::string_view ObjectKindName(size_t kind);

// The data loop's pass over one line, after its end test found more: the statements one by
// one, and their fast path for a line no object kind takes, the only caller of which is the
// data loop (and the test that holds the two equal).
namespace data_loop_detail {
// Statements 73 to 243: the next line read, cut, and handed to its kind or copied unchanged.
void ConvertNextDataLine(ConversionState& state);
// Whether a field the cutter gives might start an object: its word, without the cutter's
// blank, is one of a kind's keywords in any letter case.
bool MayStartAnObject(std::string_view field);
// The same statements for a line no kind takes (styles, and unless the run moves every
// kind, Center lines, Rect and the other kinds copied with their coordinates unmoved): taken
// when no line is held, the read window holds the whole line (PeekLineInWindow), the line is
// at most 32767 bytes so that its cut cannot fail, its first word may start no object (nor,
// when the run moves every kind, is one of the kinds it moves besides), and the module is
// the program's own.
// Then its statements start in one step before the line is taken (the console's servicing
// and a break come at the line boundary), the line is copied from the read window to the
// output with one copy where the output has room (FileLine), it is counted as the unmoved
// count would count it, and the statement number is left at 243. The
// line's texts (lineText, lineCopy, keyword) are left as they were: no step reads them
// before the next line's statements set them. False, with nothing done, for anything else.
// See docs/behaviour.md, "A copied line's statement starts are taken together".
bool TryCopyUnchangedLine(ConversionState& state);
}  // namespace data_loop_detail

}  // namespace geoshift

#endif  // GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
