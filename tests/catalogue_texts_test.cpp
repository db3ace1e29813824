// The report's text when the error-text catalogue cannot be had: a catalogue cut short,
// empty, no library at all, refused, without its entry point, or missing altogether. The
// report then says that the texts are missing where the text would stand, on the console
// and on standard error, and never ends the program with a fault.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

namespace fs = std::filesystem;

const std::string kLibraryName = "libgeoshift_errtext.so";

// ファイルが見つかりません, the catalogue's text for error 63.
const std::string kText63 =
    "\x83t\x83@\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// エラー文のカタログを読み込めません
const std::string kTextsMissing =
    "\x83\x47\x83\x89\x81\x5b\x95\xb6\x82\xcc\x83\x4a\x83\x5e\x83\x8d\x83\x4f\x82\xf0\x93\xc7\x82"
    "\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
// \r\n任意のキーを押してください
const std::string kPressAnyKey =
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83L\x81[\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82"
    "\xb3\x82\xa2";

std::string BuiltCatalogue() {
  std::ifstream in(std::string(GEOSHIFT_CATALOGUE_DIR) + "/" + kLibraryName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built catalogue with every mention of its entry point's name spelt otherwise: a whole
// library that the loader maps, in which the report's entry point is not found.
std::string WithoutTheEntryPoint() {
  std::string library = BuiltCatalogue();
  const std::string name = "geoshift_error_text";
  for (size_t at = library.find(name); at != std::string::npos; at = library.find(name, at)) {
    library[at + name.size() - 1] = '_';
  }
  return library;
}

struct CatalogueCase {
  const char* what;
  // The library put in the folder the settings name; nothing: none there, and the run is
  // made by a copy of the program that has no library folder of its own.
  std::function<std::optional<std::string>()> library;
  mode_t mode;
  std::string text;  // what the report shows after its header
};

const std::vector<CatalogueCase> kCatalogues = {
    {"the built catalogue", BuiltCatalogue, 0755, kText63},
    {"cut to 3000 bytes", [] { return BuiltCatalogue().substr(0, 3000); }, 0755, kTextsMissing},
    {"cut to nothing", [] { return std::string(); }, 0755, kTextsMissing},
    {"not a library", [] { return std::string("geoshift error texts\n"); }, 0755, kTextsMissing},
    {"without its entry point", WithoutTheEntryPoint, 0755, kTextsMissing},
    {"refused: others may write it", BuiltCatalogue, 0757, kTextsMissing},
    {"missing everywhere", [] { return std::nullopt; }, 0755, kTextsMissing},
};

TEST(CatalogueTexts, ACatalogueThatCannotBeUsedIsSaidToBeMissing) {
  for (const CatalogueCase& c : kCatalogues) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    const fs::path lib = folder.path() / "lib";
    fs::create_directory(lib);
    chmod(lib.c_str(), 0755);
    RunOptions options;
    if (const std::optional<std::string> library = c.library()) {
      folder.Write("lib/" + kLibraryName, *library);
      chmod((lib / kLibraryName).c_str(), c.mode);
    } else {
      // A copy of the program whose own library folder (../lib/geoshift) does not exist.
      fs::create_directory(folder.path() / "bin");
      options.binary = (folder.path() / "bin/geoshift").string();
      fs::copy_file(GEOSHIFT_BINARY, options.binary);
    }
    folder.Write("config/geoshift/settings", "CatalogueFolder=" + lib.string() + "\n");
    const RunResult run = folder.Run(IdentityAnswers("nomap"), options);
    EXPECT_EQ(run.exitStatus, kReported);
    EXPECT_EQ(run.errors,
              InTheCLocale("nomap.mif: " + ReportHeader(57, 63).substr(2) + " " + c.text + "\n"));
    EXPECT_TRUE(run.console.ends_with(ReportHeader(57, 63) + "\r\n" + c.text + kPressAnyKey))
        << run.console.substr(run.console.size() - std::min<size_t>(run.console.size(), 120));
  }
}

}  // namespace
}  // namespace geoshift::testing
