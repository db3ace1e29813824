#include "host/catalogue_loader.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "catalogue/error_texts.h"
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

TEST_F(CatalogueLoaderTest, NamedFolderWithoutTheLibraryFallsBackToTheProgramsOwn) {
  fs::remove(library_);
  std::string found = FindCatalogueFile();
  EXPECT_FALSE(found.empty());
  EXPECT_NE(found, library_);
  EXPECT_EQ(found, ProgramLibraryFolder() + "/libgeoshift_errtext.so");
}

std::string BuiltCatalogue() {
  std::ifstream in(GEOSHIFT_CATALOGUE_DIR "/libgeoshift_errtext.so", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built catalogue's ELF header.
ElfW(Ehdr) HeaderOf(const std::string& library) {
  ElfW(Ehdr) header{};
  std::memcpy(&header, library.data(), std::min(sizeof header, library.size()));
  return header;
}

struct UnusableCase {
  const char* what;
  std::function<std::string(std::string)> spoil;  // the built catalogue made unusable
};

const UnusableCase kUnusable[] = {
    {"cut to 3000 bytes, inside its segments", [](std::string l) { return l.substr(0, 3000); }},
    {"cut to nothing", [](std::string) { return std::string(); }},
    {"cut inside its ELF header", [](std::string l) { return l.substr(0, 40); }},
    {"cut before its section headers",
     [](std::string l) { return l.substr(0, HeaderOf(l).e_shoff); }},
    {"not a library", [](std::string) { return std::string("geoshift error texts\n"); }},
    {"its program headers said to lie past the end",
     [](std::string l) {
       ElfW(Ehdr) header = HeaderOf(l);
       header.e_phoff = l.size() - 8;
       l.replace(0, sizeof header, reinterpret_cast<const char*>(&header), sizeof header);
       return l;
     }},
    {"without its entry point",
     [](std::string l) {
       const std::string name = kErrorTextEntryPointName;
       for (size_t at = l.find(name); at != std::string::npos; at = l.find(name, at)) {
         l[at + name.size() - 1] = '_';
       }
       return l;
     }},
};

// Whatever is wrong with the trusted file, the report learns that the texts cannot be had,
// and the program goes on: a library mapped past the end of its file would end it.
TEST_F(CatalogueLoaderTest, ALibraryCutShortOrMalformedIsNotLoaded) {
  const std::string built = BuiltCatalogue();
  ASSERT_GT(built.size(), 3000u);
  for (const UnusableCase& c : kUnusable) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(library_, std::ios::binary | std::ios::trunc);
      const std::string spoilt = c.spoil(built);
      out.write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
    }
    const CatalogueAnswer answer = AskCatalogue(63, 260);
    EXPECT_FALSE(answer.loaded);
    EXPECT_FALSE(answer.text.has_value());
  }
  fs::copy_file(GEOSHIFT_CATALOGUE_DIR "/libgeoshift_errtext.so", library_,
                fs::copy_options::overwrite_existing);
  const CatalogueAnswer answer = AskCatalogue(63, 260);
  EXPECT_TRUE(answer.loaded);
  EXPECT_EQ(answer.text, kText63);
}

// A catalogue that is loaded but has no text for the number, or none that fits, is still
// a loaded catalogue: the report shows its header alone then, as it always has.
TEST_F(CatalogueLoaderTest, ALoadedCatalogueWithoutTheTextSaysItWasLoaded) {
  for (const auto& [error, size] : {std::pair{12345, size_t{260}}, std::pair{63, size_t{4}}}) {
    const CatalogueAnswer answer = AskCatalogue(error, size);
    EXPECT_TRUE(answer.loaded) << error;
    EXPECT_FALSE(answer.text.has_value()) << error;
  }
}

TEST(ProgramLibraryFolderTest, IsLibGeoshiftBesideTheExecutablesBinFolder) {
  // The tests are built into the build tree's bin/, as the program is.
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(exe.parent_path().filename(), "bin");
  EXPECT_EQ(ProgramLibraryFolder(), (exe.parent_path().parent_path() / "lib/geoshift").string());
  EXPECT_EQ(fs::canonical(ProgramLibraryFolder()), fs::canonical(GEOSHIFT_CATALOGUE_DIR));
}

TEST_F(CatalogueLoaderTest, FolderAboveThatOthersCanWriteIsRefusedUnlessSticky) {
  // The settings name the folder through a parent that anybody could rename things in.
  const mode_t modes[] = {0777, 0775, 01777};
  const bool loaded[] = {false, false, true};
  for (size_t i = 0; i < std::size(modes); ++i) {
    chmod(home_.root().c_str(), modes[i]);
    EXPECT_EQ(LookUpErrorText(63, 260).has_value(), loaded[i]) << std::oct << modes[i];
  }
  chmod(home_.root().c_str(), 0700);
  EXPECT_EQ(LookUpErrorText(63, 260), kText63);
}

// Another user's library is put in the catalogue's place and taken away again, over and
// over, while reports ask for texts: it must never be loaded, whenever the swap falls.
TEST_F(CatalogueLoaderTest, LibrarySwappedInDuringTheCheckIsNeverLoaded) {
  // The intruder lives in a folder that anybody can write, as another user's folder in a
  // shared place would be; the catalogue's own copy stays where the setup put it.
  const std::string open = home_.root() + "/open";
  fs::create_directory(open);
  chmod(open.c_str(), 0777);
  const std::string intruder = open + "/libgeoshift_errtext.so";
  fs::copy_file(GEOSHIFT_INTRUDER_LIBRARY, intruder);
  chmod(intruder.c_str(), 0755);
  const std::string trusted = folder_ + "/catalogue-copy.so";
  fs::rename(library_, trusted);

  struct Case {
    const char* what;
    std::string swapped;      // the link that is swapped
    std::string good, bad;    // what it leads to in turn
    std::string namedFolder;  // what the settings name
  };
  const std::string current = home_.root() + "/current";
  const Case cases[] = {
      {"the library is a link", library_, trusted, intruder, folder_},
      {"the folder is a link", current, folder_, open, current},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.swapped == current) {
      fs::remove(library_);
      fs::create_symlink("catalogue-copy.so", library_);
    }
    ASSERT_TRUE(UpdateSettingsFile(kSettingsFile, {{"CatalogueFolder", c.namedFolder}}));
    unsetenv("GEOSHIFT_INTRUDER_RAN");
    fs::remove(c.swapped);
    fs::create_symlink(c.good, c.swapped);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const std::string next = c.swapped + ".next";
      for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i) {
        unlink(next.c_str());
        if (symlink((i % 2 == 0 ? c.bad : c.good).c_str(), next.c_str()) == 0) {
          rename(next.c_str(), c.swapped.c_str());  // one step: the link is never missing
        }
      }
    });
    int foreignTexts = 0;
    for (int i = 0; i < 3000 && getenv("GEOSHIFT_INTRUDER_RAN") == nullptr; ++i) {
      std::optional<std::string> text = LookUpErrorText(63, 260);
      if (text && *text != kText63) ++foreignTexts;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(getenv("GEOSHIFT_INTRUDER_RAN"), nullptr) << "the intruder's constructor ran";
    EXPECT_EQ(foreignTexts, 0);
    // Left in the catalogue's place, it is refused; the catalogue itself still loads.
    fs::remove(c.swapped);
    fs::create_symlink(c.bad, c.swapped);
    EXPECT_FALSE(LookUpErrorText(63, 260).has_value());
    fs::remove(c.swapped);
    fs::create_symlink(c.good, c.swapped);
    EXPECT_EQ(LookUpErrorText(63, 260), kText63);
  }
  unsetenv("GEOSHIFT_INTRUDER_RAN");
}

}  // namespace
}  // namespace geoshift
