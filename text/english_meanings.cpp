/*
 * Turns a numeric error into a short English phrase and wraps such a phrase for appending to a
 * message. The table lookup ignores the display flag, so meanings can be read while display is
 * off; only the wrapping step consults it. The flag is shared by the whole process and has to be
 * switched on before wrapping yields any text.
 */
#include "text/english_meanings.h"

#include <algorithm>

namespace geoshift {

namespace {

constexpr ErrorMeaning kErrorMeanings[] = {
    {5, "invalid procedure call or argument"},
    {6, "overflow"},
    {7, "out of memory"},
    {11, "division by zero"},
    {13, "type mismatch"},
    {15, "string too long"},
    {16, "string expression too complex"},
    {27, "internal error"},
    {28, "operation not supported"},
    {50, "bad file number"},
    {51, "bad file mode"},
    {52, "file already open"},
    {54, "input past end of file"},
    {55, "bad file name"},
    {57, "file not open"},
    {59, "drive locked"},
    {60, "device error"},
    {61, "file name too long"},
    {63, "file not found"},
    {64, "file already exists"},
    {66, "too many files open"},
    {67, "disk full or write failed"},
    {71, "bad disk format"},
    {72, "bad drive"},
    {73, "disk write-protected"},
    {75, "permission denied"},
    {82, "out of string space"},
    {89, "out of memory for data items"},
    {98, "operation interrupted"},
    {1000, "no console window"},
    {1002, "console window unavailable"},
    {1006, "cannot read a line from the console"},
};

bool meaningsShown = false;

}  // namespace

std::span<const ErrorMeaning> ErrorMeanings() { return kErrorMeanings; }

std::string_view EnglishMeaningOfError(uint16_t error) {
  // A linear search, so the lookup doesn't depend on the rows' order. 13 gives "type mismatch"; 14
  // has no row and gives an empty view.
  const auto* found = std::find_if(std::begin(kErrorMeanings), std::end(kErrorMeanings),
                                   [error](const ErrorMeaning& m) { return m.error == error; });
  return found == std::end(kErrorMeanings) ? std::string_view() : found->english;
}

void ShowEnglishMeanings(bool shown) { meaningsShown = shown; }
bool EnglishMeaningsShown() { return meaningsShown; }

std::string EnglishMeaningAfter(std::string_view english) {
  // The empty check keeps an error without a meaning from adding a bare " ()".
  if (!meaningsShown || english.empty()) return {};
  return " (" + std::string(english) + ")";
}

}  // namespace geoshift
