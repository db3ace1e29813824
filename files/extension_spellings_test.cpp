/*
 * Pins down the order in which an extension's spellings are listed, then which one wins among
 * files that really exist. The lookup tests create small files in a test folder and rely on that
 * order and on case-sensitive names there.
 */
#include "files/extension_spellings.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/channel_test_folder.h"

namespace geoshift {
namespace {

TEST(ExtensionSpellings, GivenFirstThenEveryCaseOfItsLettersInAFixedOrder) {
  EXPECT_EQ(ExtensionSpellings(".mif"), (std::vector<std::string>{".mif", ".Mif", ".mIf", ".MIf",
                                                                  ".miF", ".MiF", ".mIF", ".MIF"}));
  // Three letters give masks 0 to 7, and mask 7 flips them all, so ".MID" ends in ".mid".
  EXPECT_EQ(ExtensionSpellings(".MID").front(), ".MID");
  EXPECT_EQ(ExtensionSpellings(".MID").back(), ".mid");
  // Only ASCII letters change.
  EXPECT_EQ(ExtensionSpellings("._1\x83"), (std::vector<std::string>{"._1\x83"}));
}

class FoundExtensionTest : public ChannelTestFolder {
 protected:
  // The temporary stream closes as the statement ends, so the file is there before the lookup.
  void Make(const std::string& name) { std::ofstream(Path(name)) << "x"; }
};

struct FoundCase {
  const char* what;
  std::vector<std::string> files;
  const char* looked;  // the extension looked for first
  const char* found;
};

TEST_F(FoundExtensionTest, TakesTheFirstSpellingThatNamesSomething) {
  const FoundCase cases[] = {
      {"the spelling looked for", {"town.mif", "town.MIF"}, ".mif", ".mif"},
      {"upper case", {"town.MIF"}, ".mif", ".MIF"},
      {"mixed case", {"town.Mif"}, ".mif", ".Mif"},
      {"two others: the fixed order", {"town.MIF", "town.mIf"}, ".mif", ".mIf"},
      {"given in upper case", {"town.mif", "town.MIF"}, ".MIF", ".MIF"},
      {"given in upper case, found in lower", {"town.mif"}, ".MIF", ".mif"},
      {"none: the one looked for, for the open to report", {"other.MIF"}, ".mif", ".mif"},
  };
  int round = 0;
  for (const FoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder per case keeps files from earlier rounds out of the lookup.
    const std::string folder = "round" + std::to_string(++round);
    std::filesystem::create_directory(Path(folder));
    for (const std::string& file : c.files) Make(folder + "/" + file);
    // With town.mIf and town.MIF present, masks 0 and 1 find nothing and mask 2 gives .mIf before
    // mask 7 is reached.
    EXPECT_EQ(FoundExtension(Path(folder + "/town"), c.looked), c.found);
  }
}

// A link counts by what it leads to: one that leads nowhere names nothing to convert.
TEST_F(FoundExtensionTest, ALinkThatLeadsNowhereIsPassedOver) {
  // The target is never created, so the search runs on to the last spelling.
  std::filesystem::create_symlink(Path("gone"), Path("town.mif"));
  Make("town.MIF");
  EXPECT_EQ(FoundExtension(Path("town"), ".mif"), ".MIF");
}

}  // namespace
}  // namespace geoshift
