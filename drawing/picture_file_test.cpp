/*
 * Runs the picture writer on real files in a temporary folder made anew for each test: a plain
 * write, a name already taken, with and without replacing allowed, and a write that finds the disk
 * full. The replacing switch and the installed file system live outside the fixture, so both are
 * put back once used.
 */
#include "drawing/picture_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/file_system.h"
#include "host/unfinished_file.h"
#include "testing/forwarding_file_system.h"

namespace geoshift {
namespace {

class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "geoshift_picture_XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the folder's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Undone here so that a test that allowed replacing does not change the next one.
    ReplaceAtFinalNames(false);
    std::filesystem::remove_all(folder_);
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path folder_;
};

TEST_F(PictureFileTest, WritesTheWholePictureUnderItsNameAndLeavesNoWorkingFile) {
  ASSERT_EQ(WritePictureFile(Path("move.svg"), "<svg/>\n"), 0);
  EXPECT_EQ(Read(Path("move.svg")), "<svg/>\n");
  EXPECT_FALSE(std::filesystem::exists(Path("move.svg.partial")));
}

TEST_F(PictureFileTest, NeverReplacesAnExistingFileUnlessFinishedFilesMayReplace) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the call.
  std::ofstream(Path("move.svg")) << "mine";
  EXPECT_EQ(WritePictureFile(Path("move.svg"), "<svg/>\n"), EEXIST);
  EXPECT_EQ(Read(Path("move.svg")), "mine");
  EXPECT_FALSE(std::filesystem::exists(Path("move.svg.partial")));
  ReplaceAtFinalNames(true);
  ASSERT_EQ(WritePictureFile(Path("move.svg"), "<svg/>\n"), 0);
  EXPECT_EQ(Read(Path("move.svg")), "<svg/>\n");
}

// A file system whose writes fail as a full disk does.
class FullDisk : public ForwardingFileSystem {
 public:
  // Goes to the host, so that the clean-up after the failed write really deletes the working file.
  int Remove(const std::string& path) override { return host->Remove(path); }
  int Write(FileHandle, const char*, size_t, size_t& written) override {
    written = 0;
    return ENOSPC;
  }
  // Taken at construction, before this object is installed; later it would find itself.
  FileSystem* const host = &TheFileSystem();
};

TEST_F(PictureFileTest, AWriteThatFailsLeavesNeitherThePictureNorItsWorkingFile) {
  FullDisk full;
  FileSystem* const host = ReplaceFileSystem(&full);
  const int error = WritePictureFile(Path("move.svg"), "<svg/>\n");
  // Put back before full goes out of scope.
  ReplaceFileSystem(host);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_FALSE(std::filesystem::exists(Path("move.svg")));
  EXPECT_FALSE(std::filesystem::exists(Path("move.svg.partial")));
}

}  // namespace
}  // namespace geoshift
