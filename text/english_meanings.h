#ifndef GEOSHIFT_TEXT_ENGLISH_MEANINGS_H_
#define GEOSHIFT_TEXT_ENGLISH_MEANINGS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace geoshift {

// The English meanings of the texts that standard error carries: each error number's, and
// each note's. They stand after the Japanese text when the reader's locale is not a
// Japanese one; the console never shows them. README.md and the manual page carry the same
// tables, checked against these.

struct ErrorMeaning {
  uint16_t error;
  std::string_view english;
};
// Every error number the catalogue has a text for, in its order.
std::span<const ErrorMeaning> ErrorMeanings();
// The meaning of an error; empty for a number without one.
std::string_view EnglishMeaningOfError(uint16_t error);

// The notes' meanings.
inline constexpr std::string_view kMeaningCopiedUnmoved =
    "lines copied without converting their coordinates";
inline constexpr std::string_view kMeaningMovedByTheOption = "the option that moves them";
inline constexpr std::string_view kMeaningOutsideBounds =
    "converted coordinates lie outside the Bounds";
inline constexpr std::string_view kMeaningNotUsedAsTyped = "answers not used as typed";
inline constexpr std::string_view kMeaningAsFarAs = "the new map as far as it was written";
inline constexpr std::string_view kMeaningInterrupted = "interrupted";
inline constexpr std::string_view kMeaningTextsMissing = "the error-text catalogue cannot be read";

// Whether standard error's texts carry their English meanings (set once at the start).
void ShowEnglishMeanings(bool shown);
bool EnglishMeaningsShown();

// " (meaning)" when meanings are shown and the meaning is not empty; else nothing.
std::string EnglishMeaningAfter(std::string_view english);

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_ENGLISH_MEANINGS_H_
