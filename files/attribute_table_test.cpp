/*
 * Runs the attribute table copy on real files: what is no regular file must be refused with
 * nothing at the new name, and a regular one must arrive byte for byte. Both tests also put the
 * same names to AttributeTableThatIsNoFile, so the check by name and the copy's own judgement must
 * agree.
 */
#include "files/attribute_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/error_numbers.h"
#include "testing/channel_test_folder.h"

namespace geoshift {
namespace {

namespace fs = std::filesystem;

using AttributeTableTest = ChannelTestFolder;

struct NoFileCase {
  const char* what;
  // Returns void, as ASSERT_EQ requires; a failed one leaves only this function, and the loop goes
  // on.
  std::function<void(const std::string& table)> make;
};

// What may stand at the table's name when the copy comes, put there after the check at
// the start of the run: the copy judges the file it opened and copies none of them.
const NoFileCase kNoFiles[] = {
    {"a named pipe", [](const std::string& table) { ASSERT_EQ(mkfifo(table.c_str(), 0600), 0); }},
    {"a link to a device",
     [](const std::string& table) { fs::create_symlink("/dev/null", table); }},
    {"a folder", [](const std::string& table) { fs::create_directory(table); }},
};

TEST_F(AttributeTableTest, ACopyOfSomethingThatIsNoFileFailsAndWritesNothing) {
  for (const NoFileCase& c : kNoFiles) {
    SCOPED_TRACE(c.what);
    const std::string table = Path("town.mid");
    c.make(table);
    // Nothing writes to the pipe, so an open that waited for a writer would hang here.
    const TableCopy copy = CopyAttributeTable(Path("town"), ".mid", Path("town_new.mid"));
    EXPECT_EQ(copy.error, kBadFileName);
    EXPECT_EQ(copy.failedName, table);
    EXPECT_FALSE(fs::exists(Path("town_new.mid")));
    EXPECT_EQ(AttributeTableThatIsNoFile(Path("town"), ".mid"), table);
    // Each case reuses the name; for the link, only the link goes.
    fs::remove(table);
  }
}

TEST_F(AttributeTableTest, ARegularTableIsCopiedAndPassesTheCheck) {
  // The length is given because the text holds a NUL: 7 + 2 + 3 = 12 bytes.
  const std::string bytes("\"Tokyo\"\r\n\0\x1a\xff", 12);
  std::ofstream(Path("town.MID"), std::ios::binary) << bytes;
  // The relative target is resolved from the link's own folder.
  fs::create_symlink("town.MID", Path("link.mid"));
  for (const char* base : {"town", "link"}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(AttributeTableThatIsNoFile(Path(base), ".mid"), "");
    const std::string copyName = Path(std::string(base) + "_new.mid");
    EXPECT_EQ(CopyAttributeTable(Path(base), ".mid", copyName).error, 0);
    std::ifstream copied(copyName, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), bytes);
  }
  EXPECT_EQ(AttributeTableThatIsNoFile(Path("none"), ".mid"), "");
}

}  // namespace
}  // namespace geoshift
