/*
 * Checks the table of English meanings against the built catalogue library, the README and the
 * manual page, so that a change in one without the others fails. Error texts are fetched from the
 * library and converted to UTF-8, then searched for in the documents as whole table rows,
 * delimiters included. The last test covers the switch that turns the meanings on and off.
 */
#include "text/english_meanings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/error_texts.h"
#include "driver/dialogue_texts.h"
#include "host/charset.h"
#include "run/error_report.h"

namespace geoshift {
namespace {

std::string SourceFile(const std::string& name) {
  // A file that can't be opened gives an empty string, so the searches in it fail rather than pass
  // unnoticed.
  std::ifstream in(std::string(GEOSHIFT_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The catalogue's text of an error, in UTF-8, from the built library the program loads.
std::string CatalogueText(int error) {
  void* library = dlopen(GEOSHIFT_CATALOGUE_DIR "/libgeoshift_errtext.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};
  auto entry = reinterpret_cast<ErrorTextEntryPoint>(dlsym(library, kErrorTextEntryPointName));
  char buffer[kConsoleErrorTextBuffer];
  // The text is written into the local buffer, so it outlives the dlclose below.
  const bool found = entry != nullptr && entry(error, buffer, sizeof buffer) == 1;
  dlclose(library);
  // A text that doesn't convert from code page 932 counts as absent, like a number the catalogue
  // lacks.
  return found ? Cp932ToUtf8(buffer).value_or("") : std::string();
}

// The end of a row of the manual page's tables: the meaning in a text block of its own, which
// tbl wraps within the column.
std::string ManualMeaningCell(std::string_view meaning) {
  return "\tT{\n" + std::string(meaning) + "\nT}\n";
}

TEST(ErrorMeanings, EveryCatalogueNumberHasAMeaningAndNoOtherDoes) {
  // The range runs past 1006, the table's largest number, so catalogue texts without a meaning are
  // caught up to 1099.
  for (int error = 0; error < 1100; ++error) {
    const bool inCatalogue = !CatalogueText(error).empty();
    EXPECT_EQ(inCatalogue, !EnglishMeaningOfError(static_cast<uint16_t>(error)).empty()) << error;
  }
}

TEST(ErrorMeanings, TheReadmeAndTheManualPageTableEveryErrorWithItsTextAndMeaning) {
  const std::string readme = SourceFile("README.md");
  const std::string manual = SourceFile("docs/geoshift.1");
  for (const ErrorMeaning& meaning : ErrorMeanings()) {
    const std::string number = std::to_string(meaning.error);
    const std::string text = CatalogueText(meaning.error);
    // Stops here because a row built with an empty text would make the searches below meaningless.
    ASSERT_FALSE(text.empty()) << number;
    EXPECT_NE(
        readme.find("| " + number + " | " + text + " | " + std::string(meaning.english) + " |\n"),
        std::string::npos)
        << number;
    // The leading line break ties the number to the start of a row: 5 can't match the end of 15.
    EXPECT_NE(manual.find("\n" + number + "\t" + text + ManualMeaningCell(meaning.english)),
              std::string::npos)
        << number;
  }
}

TEST(NoteMeanings, TheReadmeAndTheManualPageShowEveryPromptAndNoteWithItsMeaning) {
  const std::string readme = SourceFile("README.md");
  const std::string manual = SourceFile("docs/geoshift.1");
  // Each prompt as the console shows it, with the question's mark.
  for (const std::string_view prompt :
       {kAskFileName, kAskOldX, kAskOldY, kAskNewX, kAskNewY, kAskAngle, kAskScaleX, kAskScaleY}) {
    const std::string shown = Cp932ToUtf8(prompt).value_or("") + "? ";
    EXPECT_NE(readme.find("| `" + shown + "` | "), std::string::npos) << shown;
    // The manual's cell drops the blank after the question mark, which the README keeps inside its
    // backquotes.
    EXPECT_NE(manual.find("\n" + shown.substr(0, shown.size() - 1) + "\tT{\n"), std::string::npos)
        << shown;
  }
  for (const std::string_view meaning :
       {kMeaningCopiedUnmoved, kMeaningMovedByTheOption, kMeaningOutsideBounds,
        kMeaningNotUsedAsTyped, kMeaningAsFarAs, kMeaningInterrupted, kMeaningTextsMissing}) {
    EXPECT_NE(readme.find("` | " + std::string(meaning) + " |\n"), std::string::npos) << meaning;
    EXPECT_NE(manual.find(ManualMeaningCell(meaning)), std::string::npos) << meaning;
  }
}

TEST(EnglishMeaningAfter, FollowsTheSettingAndSaysNothingForAnEmptyMeaning) {
  ShowEnglishMeanings(true);
  EXPECT_EQ(EnglishMeaningAfter("type mismatch"), " (type mismatch)");
  EXPECT_EQ(EnglishMeaningAfter(""), "");
  // Also leaves the shared flag at its initial value for tests that run later in the same process.
  ShowEnglishMeanings(false);
  EXPECT_EQ(EnglishMeaningAfter("type mismatch"), "");
}

}  // namespace
}  // namespace geoshift
