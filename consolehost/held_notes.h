#ifndef GEOSHIFT_CONSOLEHOST_HELD_NOTES_H_
#define GEOSHIFT_CONSOLEHOST_HELD_NOTES_H_

#include <string_view>

namespace geoshift {

// Notes for standard error that wait until the console window has closed: on a terminal
// the window's alternate screen would hide them, and they would break its picture.

// Keeps a note (code page 932 text with its line feed) for later.
void HoldNoteForStandardError(std::string_view cp932);

// Writes the notes held in the locale's codeset, each character it cannot hold as '?', and
// forgets them.
void WriteHeldNotes();

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_HELD_NOTES_H_
