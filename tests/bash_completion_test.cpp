// The bash completion script, sourced into a real bash as bash-completion loads it, with the
// words of a command line in COMP_WORDS: what it offers in COMPREPLY. The options come from
// the built program's --help, the maps from a folder of files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/map_run.h"
#include "tests/shell_command.h"

namespace geoshift::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;
using ::testing::UnorderedElementsAreArray;

const std::string kScript = std::string(GEOSHIFT_SOURCE_DIR) + "/cli/completion.bash";

// The words offered for the last of the words typed after the program's name (its cursor at
// the end of the line), each on a line of its own, run in the folder's maps/.
std::vector<std::string> Offered(const MapFolder& folder, const std::vector<std::string>& typed) {
  std::string words = ShellQuoted(GEOSHIFT_BINARY);
  for (const std::string& word : typed) words += " " + ShellQuoted(word);
  const std::string script = "source " + ShellQuoted(kScript) + " && COMP_WORDS=(" + words +
                             ") && COMP_CWORD=" + std::to_string(typed.size()) +
                             " && _geoshift 2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::string output;
  EXPECT_EQ(Shell("cd " + ShellQuoted((folder.path() / "maps").string()) +
                      " && bash --norc --noprofile -c " + ShellQuoted(script),
                  &output),
            0)
      << output;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start) lines.push_back(output.substr(start, end - start));
  }
  return lines;
}

// A folder of maps in two spellings, a map whose name starts with "-", a file that is no
// map and a folder.
class BashCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"town.mif", "TOWN.MIF", "-odd.mif", "notes.txt", "town.mid"}) {
      folder_.Write(std::string("maps/") + name, "");
    }
    folder_.Write("maps/sheets/a.mif", "");
  }
  MapFolder folder_;
};

TEST_F(BashCompletion, OffersTheOptionsOfTheHelp) {
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {{"--ve"}, {"--verbose", "--version"}},
      {{"--verb"}, {"--verbose"}},
      // A long option that takes a value is offered with its "=".
      {{"--jo"}, {"--jobs="}},
      {{"--j"}, {"--jobs=", "--json"}},
      {{"--sc"}, {"--scale="}},
      {{"--fi"}, {"--fit=", "--fit-model="}},
      {{"--sv"}, {"--svg="}},
      {{"-j"}, {"-j"}},
      {{"town", "--all"}, {"--all-objects"}},
      {{"--bogus"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.back());
    EXPECT_THAT(Offered(folder_, c.typed), ElementsAreArray(c.offered));
  }
  EXPECT_THAT(Offered(folder_, {"-"}),
              IsSupersetOf({"-h", "--help", "-j", "--jobs=", "-v", "--verbose", "--version",
                            "--from=", "--to=", "--angle=", "--scale=", "--all-objects"}));
}

TEST_F(BashCompletion, OffersTheMapsInAnyLetterCaseAndTheFolders) {
  EXPECT_THAT(Offered(folder_, {""}),
              UnorderedElementsAreArray({"town.mif", "TOWN.MIF", "-odd.mif", "sheets"}));
  EXPECT_THAT(Offered(folder_, {"t"}), ElementsAreArray({"town.mif"}));
  EXPECT_THAT(Offered(folder_, {"sheets/"}), ElementsAreArray({"sheets/a.mif"}));
  EXPECT_THAT(Offered(folder_, {"-v", "T"}), ElementsAreArray({"TOWN.MIF"}));
  // After "--" a word that starts with "-" is a map too.
  EXPECT_THAT(Offered(folder_, {"--", "-"}), ElementsAreArray({"-odd.mif"}));
}

TEST_F(BashCompletion, OffersPathsForThePicturesFile) {
  EXPECT_THAT(Offered(folder_, {"--svg", "to"}),
              UnorderedElementsAreArray({"town.mif", "town.mid"}));
  EXPECT_THAT(Offered(folder_, {"--svg", "=", "no"}), ElementsAreArray({"notes.txt"}));
}

TEST_F(BashCompletion, OffersNothingForANumberValue) {
  for (const std::vector<std::string>& typed : std::vector<std::vector<std::string>>{
           {"-j", ""}, {"--jobs", ""}, {"--angle", "1"}, {"--scale", "=", ""}}) {
    SCOPED_TRACE(typed.front());
    EXPECT_THAT(Offered(folder_, typed), ElementsAreArray(std::vector<std::string>{}));
  }
}

// A value the help gives in small letters is one of the words the option takes.
TEST_F(BashCompletion, OffersTheWordsAnOptionTakes) {
  EXPECT_THAT(Offered(folder_, {"--fit-model", "=", ""}),
              UnorderedElementsAreArray({"full", "similarity"}));
  EXPECT_THAT(Offered(folder_, {"--fit-model", "s"}), ElementsAreArray({"similarity"}));
  EXPECT_THAT(Offered(folder_, {"--fit", "=", "n"}), ElementsAreArray({"notes.txt"}));
}

TEST_F(BashCompletion, IsRegisteredForTheProgram) {
  std::string output;
  EXPECT_EQ(Shell("bash --norc --noprofile -c " +
                      ShellQuoted("source " + ShellQuoted(kScript) + " && complete -p geoshift"),
                  &output),
            0)
      << output;
  EXPECT_EQ(output, "complete -F _geoshift geoshift\n");
}

}  // namespace
}  // namespace geoshift::testing
