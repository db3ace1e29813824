#include "host/unfinished_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_config_home.h"

namespace geoshift {
namespace {

class UnfinishedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "unfinished-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Nothing of a file's name for a moment is ever left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      EXPECT_NE(entry.path().filename().string().rfind(".geoshift-", 0), 0u) << entry.path();
    }
    std::filesystem::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void MakeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string FileBytes(const std::string& name) const { return ReadWholeFile(Path(name)); }
  // Whether another program could take an exclusive lock on the file at the name.
  bool OthersCanLockAlone(const std::string& name) const {
    const int fd = open(Path(name).c_str(), O_RDONLY);
    const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return locked;
  }

  std::filesystem::path folder_;
};

TEST_F(UnfinishedFileTest, ARenameWithoutReplacingLeavesWhatIsThere) {
  MakeFile("from", "new");
  MakeFile("to", "kept");
  EXPECT_EQ(RenameWithoutReplacing(Path("from"), Path("to")), EEXIST);
  EXPECT_EQ(FileBytes("from"), "new");
  EXPECT_EQ(FileBytes("to"), "kept");
  std::filesystem::create_symlink(Path("nowhere"), Path("link"));
  EXPECT_EQ(RenameWithoutReplacing(Path("from"), Path("link")), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
  EXPECT_EQ(RenameWithoutReplacing(Path("from"), Path("free")), 0);
  EXPECT_EQ(FileBytes("free"), "new");
  EXPECT_FALSE(std::filesystem::exists(Path("from")));
}

// Refused before anything is made when the final name is taken, a link to nowhere too.
TEST_F(UnfinishedFileTest, AnExistingFinalNameIsRefusedBeforeAnythingIsMade) {
  MakeFile("map.partial", "an earlier run's");
  for (const char* taken : {"file", "link"}) {
    SCOPED_TRACE(taken);
    if (std::string(taken) == "file") {
      MakeFile("map", "finished");
    } else {
      std::filesystem::remove(Path("map"));
      std::filesystem::create_symlink(Path("nowhere"), Path("map"));
    }
    int fd = -1;
    EXPECT_EQ(CreateUnfinishedFile(Path("map"), Path("map.partial"), fd), EEXIST);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(FileBytes("map.partial"), "an earlier run's");
  }
}

// The working file is held from its first moment: a second one for the same name is refused
// while it is open, and replaces it once it is closed. Named, it stands under the final name
// alone; moved away meanwhile, it is not named.
TEST_F(UnfinishedFileTest, TheWorkingFileIsHeldUntilClosedAndNamedWhenFinished) {
  int first = -1;
  ASSERT_EQ(CreateUnfinishedFile(Path("map"), Path("map.partial"), first), 0);
  ASSERT_EQ(write(first, "first", 5), 5);
  EXPECT_FALSE(OthersCanLockAlone("map.partial"));
  int second = -1;
  EXPECT_EQ(CreateUnfinishedFile(Path("map"), Path("map.partial"), second), EWOULDBLOCK);
  EXPECT_EQ(FileBytes("map.partial"), "first");
  close(first);

  ASSERT_EQ(CreateUnfinishedFile(Path("map"), Path("map.partial"), second), 0);
  EXPECT_EQ(FileBytes("map.partial"), "") << "the earlier file was replaced, not reused";
  ASSERT_EQ(write(second, "second", 6), 6);
  EXPECT_EQ(NameFinishedFile(second, Path("map.partial"), Path("map")), 0);
  close(second);
  EXPECT_EQ(FileBytes("map"), "second");
  EXPECT_FALSE(std::filesystem::exists(Path("map.partial")));

  int third = -1;
  ASSERT_EQ(CreateUnfinishedFile(Path("other"), Path("other.partial"), third), 0);
  std::filesystem::rename(Path("other.partial"), Path("moved"));
  MakeFile("other.partial", "someone else's");
  EXPECT_EQ(NameFinishedFile(third, Path("other.partial"), Path("other")), ESTALE);
  close(third);
  EXPECT_FALSE(std::filesystem::exists(Path("other")));
  EXPECT_EQ(FileBytes("other.partial"), "someone else's");
}

}  // namespace
}  // namespace geoshift
