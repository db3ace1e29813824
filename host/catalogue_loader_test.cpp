#include "host/catalogue_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/settings_store.h"
#include "testing/temp_config_home.h"

namespace geoshift {
namespace {

namespace fs = std::filesystem;

// ファイルが見つかりません
const std::string kText63 =
    "\x83t\x83@\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

// A copy of the built catalogue in a folder of its own, named in the settings store.
class CatalogueLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = home_.root() + "/lib";
    fs::create_directory(folder_);
    chmod(folder_.c_str(), 0755);
    library_ = folder_ + "/libgeoshift_errtext.so";
    fs::copy_file(GEOSHIFT_CATALOGUE_DIR "/libgeoshift_errtext.so", library_);
    chmod(library_.c_str(), 0755);
    ASSERT_TRUE(UpdateSettingsFile(kSettingsFile, {{"CatalogueFolder", folder_}}));
  }
  TempConfigHome home_;
  std::string folder_;
  std::string library_;
};

TEST_F(CatalogueLoaderTest, SaneFolderAndFileAreLoaded) {
  EXPECT_EQ(FindCatalogueFile(), library_);
  EXPECT_EQ(LookUpErrorText(63, 260), kText63);
}

TEST_F(CatalogueLoaderTest, WritableByGroupOrOthersIsRefused) {
  struct Case {
    bool folder;
    mode_t mode;
  };
  const Case cases[] = {{true, 0757}, {true, 0775}, {false, 0757}, {false, 0775}};
  for (const Case& c : cases) {
    const std::string& path = c.folder ? folder_ : library_;
    chmod(path.c_str(), c.mode);
    EXPECT_FALSE(LookUpErrorText(63, 260).has_value()) << path << " " << std::oct << c.mode;
    chmod(path.c_str(), 0755);
  }
  EXPECT_TRUE(LookUpErrorText(63, 260).has_value());
}

TEST_F(CatalogueLoaderTest, LinkIsJudgedByTheFileItLeadsTo) {
  // A sane folder holding a link to a copy in a folder that others can write.
  std::string open = home_.root() + "/open";
  fs::create_directory(open);
  fs::rename(library_, open + "/libgeoshift_errtext.so");
  chmod(open.c_str(), 0777);
  fs::create_symlink(open + "/libgeoshift_errtext.so", library_);
  EXPECT_FALSE(LookUpErrorText(63, 260).has_value());
  chmod(open.c_str(), 0755);
  EXPECT_EQ(LookUpErrorText(63, 260), kText63);
}

TEST_F(CatalogueLoaderTest, TextThatDoesNotFitTheBufferIsNotShown) {
  EXPECT_FALSE(LookUpErrorText(63, kText63.size()).has_value());
  EXPECT_EQ(LookUpErrorText(63, kText63.size() + 1), kText63);
  EXPECT_FALSE(LookUpErrorText(12345, 260).has_value());
}

TEST_F(CatalogueLoaderTest, OwnedBySomeoneElseIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(library_.c_str(), kNobody, kNobody), 0);
  EXPECT_FALSE(LookUpErrorText(63, 260).has_value());
  ASSERT_EQ(chown(folder_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(library_.c_str(), 0, 0), 0);
  EXPECT_FALSE(LookUpErrorText(63, 260).has_value());
}

TEST_F(CatalogueLoaderTest, NamedFolderWithoutTheLibraryFallsBackToTheInstallOrBuild) {
  fs::remove(library_);
  std::string found = FindCatalogueFile();
  EXPECT_FALSE(found.empty());
  EXPECT_NE(found, library_);
}

}  // namespace
}  // namespace geoshift
