#include "consolehost/held_notes.h"

#include <string>

#include "host/charset.h"
#include "host/standard_streams.h"

namespace geoshift {

namespace {

std::string& HeldNotes() {
  static std::string notes;
  return notes;
}

}  // namespace

void HoldNoteForStandardError(std::string_view cp932) { HeldNotes() += cp932; }

void WriteHeldNotes() {
  std::string& notes = HeldNotes();
  if (notes.empty()) return;
  // See docs/behaviour.md, "Standard error is in the locale's character set".
  const std::string shown = Cp932ToLocaleReadable(notes);
  notes.clear();
  // Nowhere to say it is no failure: the run is over all the same.
  WriteStandardError(shown);
}

}  // namespace geoshift
