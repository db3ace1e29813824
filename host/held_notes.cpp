/*
 * Gathers notes in code page 932 in one process-wide string, then writes them to standard error
 * together, converted to the locale's character set, or as they are when the conversion gives no
 * value.
 */
#include "host/held_notes.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/charset.h"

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
  const std::string shown = Cp932ToLocale(notes).value_or(notes);
  // Emptied before the writing, so a later call does not repeat these notes even if a write fails.
  notes.clear();
  for (size_t at = 0; at < shown.size();) {
    const ssize_t n = write(STDERR_FILENO, shown.data() + at, shown.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to say it: the run is over all the same
    at += static_cast<size_t>(n);
  }
}

}  // namespace geoshift
