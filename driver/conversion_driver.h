#ifndef GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
#define GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/driver_state.h"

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

// Whether the runs of this process move every kind: the command line decides it from
// --all-objects. Left unset (the dialogue), the settings file decides: MoveAllObjects=1.
// See docs/behaviour.md, "Every kind is moved on request".
void SetMoveAllObjects(bool moveAll);
inline constexpr std::string_view kMoveAllObjectsSetting = "MoveAllObjects";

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
