// The installed program: `cmake --install` and the Debian package each lay down the program,
// its error-text catalogue, its manual page, its copyright and changelog and its bash
// completion, and the copy found there converts the sample map and shows the catalogue's
// texts in its reports, with nothing taken from the build tree. A build without the tests
// installs the same files and needs no test dependency; the package passes lintian, and the
// program, its manual page and the package carry the project's one version.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/map_run.h"
#include "tests/shell_command.h"

namespace geoshift::testing {
namespace {

namespace fs = std::filesystem;

// ファイルは既に存在します, the catalogue's text for error 64.
const std::string kText64 =
    "\x83t\x83@\x83\x43\x83\x8b\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7";

// What an install lays down below its prefix.
const std::set<std::string> kInstalledFiles = {
    "bin/geoshift",
    "lib/geoshift/libgeoshift_errtext.so",
    "share/bash-completion/completions/geoshift",
    "share/doc/geoshift/changelog.gz",
    "share/doc/geoshift/copyright",
    "share/lintian/overrides/geoshift",
    "share/man/man1/geoshift.1.gz",
};

// The same files below /usr, as the package lays them down.
std::set<std::string> BelowUsr(const std::set<std::string>& files) {
  std::set<std::string> below;
  for (const std::string& file : files) below.insert("usr/" + file);
  return below;
}

const std::string kReadmeAnswers = Answers("town", "0", "0", "-0.0032", "0.0032", "0", "1", "1");

std::string Quoted(const fs::path& path) { return ShellQuoted(path.string()); }

// Every file below root, by its path from root.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// The options of a run of the given copy of the program.
RunOptions WithBinary(const std::string& binary) {
  RunOptions options;
  options.binary = binary;
  return options;
}

// The sample map converted by the given copy of the program, as the README's run does, and
// a second run that finds the new map there: its report carries the catalogue's text.
void ExpectSampleRunsWithCatalogueTexts(const MapFolder& folder, const std::string& binary) {
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  EXPECT_EQ(folder.Run(kReadmeAnswers, WithBinary(binary)).exitStatus, kComplete);
  EXPECT_EQ(folder.Read("town_new.mif"), ReadSourceFile("tests/fixtures/town_new.mif"));
  const RunResult again = folder.Run(kReadmeAnswers, WithBinary(binary));
  EXPECT_EQ(again.exitStatus, kReported);
  EXPECT_THAT(again.console, ::testing::HasSubstr(ReportHeader(58, 64) + "\r\n" + kText64));
  fs::remove(folder.path() / "town_new.mif");
}

TEST(Install, PutsTheProgramInBinAndTheCatalogueWhereTheProgramFindsIt) {
  MapFolder folder;
  const fs::path prefix = folder.path() / "prefix";
  std::string log;
  ASSERT_EQ(
      Shell("cmake --install " + Quoted(GEOSHIFT_BUILD_DIR) + " --prefix " + Quoted(prefix), &log),
      0)
      << log;
  EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
  const std::string binary = (prefix / "bin/geoshift").string();
  ExpectSampleRunsWithCatalogueTexts(folder, binary);

  // The text comes from the installed folder, under the same checks as anywhere: a folder
  // that others could write, or no library there, leaves the report its header alone,
  // though the build tree still holds its own catalogue.
  const fs::path library = prefix / "lib/geoshift/libgeoshift_errtext.so";
  struct Case {
    const char* what;
    fs::path path;
    mode_t mode;  // 0: removed
  };
  const Case cases[] = {
      {"library folder writable by the group", library.parent_path(), 0775},
      {"library writable by others", library, 0646},
      {"no library installed", library, 0},
  };
  folder.Write("town_new.mif", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat before {};
    ASSERT_EQ(stat(c.path.c_str(), &before), 0);
    if (c.mode == 0) {
      fs::remove(c.path);
    } else {
      chmod(c.path.c_str(), c.mode);
    }
    const RunResult run = folder.Run(kReadmeAnswers, WithBinary(binary));
    EXPECT_EQ(run.exitStatus, kReported);
    EXPECT_THAT(run.console, ::testing::HasSubstr(ReportHeader(58, 64)));
    EXPECT_THAT(run.console, ::testing::Not(::testing::HasSubstr(kText64)));
    if (c.mode != 0) chmod(c.path.c_str(), before.st_mode & 07777);
  }
}

TEST(DebianPackage, InstallsIntoAScratchRootWhereTheProgramConvertsTheSampleMap) {
  MapFolder folder;
  const fs::path packages = folder.path() / "packages";
  std::string log;
  ASSERT_EQ(
      Shell("cpack -G DEB --config " + Quoted(fs::path(GEOSHIFT_BUILD_DIR) / "CPackConfig.cmake") +
                " -B " + Quoted(packages),
            &log),
      0)
      << log;
  fs::path package;
  for (const fs::directory_entry& entry : fs::directory_iterator(packages)) {
    if (entry.path().extension() == ".deb") package = entry.path();
  }
  ASSERT_FALSE(package.empty()) << log;

  // The libraries the program links are declared, so that apt brings them.
  std::string depends;
  ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(package) + " Depends", &depends), 0) << depends;
  EXPECT_THAT(depends, ::testing::ContainsRegex("libc6 \\(>="));
  EXPECT_THAT(depends, ::testing::ContainsRegex("libstdc\\+\\+6 \\(>="));
  EXPECT_THAT(depends, ::testing::ContainsRegex("libncursesw6 \\(>="));

  const fs::path root = folder.path() / "root";
  ASSERT_EQ(Shell("dpkg -x " + Quoted(package) + " " + Quoted(root), &log), 0) << log;
  EXPECT_EQ(FilesBelow(root), BelowUsr(kInstalledFiles));
  ExpectSampleRunsWithCatalogueTexts(folder, (root / "usr/bin/geoshift").string());

  // One version: the package's, the manual page's and the program's are the project's.
  std::string version;
  ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(package) + " Version", &version), 0) << version;
  EXPECT_EQ(version, std::string(GEOSHIFT_VERSION) + "\n");
  std::string title;
  ASSERT_EQ(
      Shell("zcat " + Quoted(root / "usr/share/man/man1/geoshift.1.gz") + " | grep -m 1 '^\\.TH '",
            &title),
      0);
  EXPECT_THAT(title, ::testing::HasSubstr("\"geoshift " GEOSHIFT_VERSION "\""));
  std::string shown;
  ASSERT_EQ(Shell(Quoted(root / "usr/bin/geoshift") + " --version", &shown), 0) << shown;
  EXPECT_THAT(shown, ::testing::StartsWith("geoshift " GEOSHIFT_VERSION "\nCopyright (C) "));

  // Debian's own check of a package finds nothing to say: no error, no warning. Each tag
  // it would name is shown with the reason, so that a failure says what to mend.
  std::string findings;
  EXPECT_EQ(
      Shell("lintian --fail-on error,warning --info --no-tag-display-limit " + Quoted(package),
            &findings),
      0)
      << findings;
  EXPECT_THAT(findings, ::testing::Not(::testing::ContainsRegex("(^|\n)[EW]: "))) << findings;
}

// The manual page as man shows it in 80 columns (MANWIDTH=80, as lintian renders it): no
// warning from man (lintian's own command) nor from groff with every warning on, and no line
// wider than 80 columns, a double-width character counted as two. Its tables of Japanese
// messages wrap their English meanings to fit.
TEST(ManualPage, RendersWithin80ColumnsWithoutAWarning) {
  const std::string page =
      Quoted(fs::path(GEOSHIFT_BUILD_DIR) / "share" / "man" / "man1" / "geoshift.1");
  std::string warnings;
  // In a subshell, whose standard output is what Shell collects, the rendering dropped.
  EXPECT_EQ(Shell("(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z " + page +
                      " 2>&1 >/dev/null)",
                  &warnings),
            0);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(Shell("(groff -k -t -man -Tutf8 -ww " + page + " 2>&1 >/dev/null)", &warnings), 0);
  EXPECT_EQ(warnings, "");
  std::string widest;
  const std::string measure =
      "import sys, unicodedata\n"
      "lines = sys.stdin.read().split('\\n')\n"
      "width = lambda l: sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in l)\n"
      "print(max(width(l) for l in lines), len(lines))\n";
  ASSERT_EQ(Shell("MANWIDTH=80 LC_ALL=C.UTF-8 man -l " + page +
                      " 2>/dev/null | /usr/bin/python3 -c " + ShellQuoted(measure),
                  &widest),
            0)
      << widest;
  int columns = 0;
  int lines = 0;
  std::istringstream(widest) >> columns >> lines;
  EXPECT_LE(columns, 80) << widest;
  EXPECT_GT(lines, 100) << "the page was rendered";
}

// The README's install without the tests: GoogleTest is never looked for (the build would
// fail if it were, as it is disabled here), no test target is built, and the install holds
// the same files as the full build's, whose program converts the sample.
TEST(InstallWithoutTests, BuildsAndInstallsOnlyTheProgram) {
  MapFolder folder;
  const fs::path build = folder.path() / "build";
  const fs::path prefix = folder.path() / "prefix";
  std::string log;
  ASSERT_EQ(Shell("cmake -S " + Quoted(GEOSHIFT_SOURCE_DIR) + " -B " + Quoted(build) +
                      " -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
                      " -DGEOSHIFT_LTO=OFF",
                  &log),
            0)
      << log;
  std::ifstream cache(build / "CMakeCache.txt");
  std::stringstream cached;
  cached << cache.rdbuf();
  // What finding GoogleTest would have left there (its config folder, or FindGTest's paths).
  EXPECT_THAT(cached.str(), ::testing::Not(::testing::ContainsRegex("\n(GTest_DIR|GTEST_)")));
  ASSERT_EQ(Shell("cmake --build " + Quoted(build) + " -j 4", &log), 0) << log;
  for (const char* test : {"bin/geoshift_tests", "bin/geoshift_e2e_tests", "geoshift_reference",
                           "fuzz/number_parse_fuzz_replay"}) {
    EXPECT_FALSE(fs::exists(build / test)) << test;
  }
  EXPECT_FALSE(fs::exists(build / "CTestTestfile.cmake"));
  ASSERT_EQ(Shell("cmake --install " + Quoted(build) + " --prefix " + Quoted(prefix), &log), 0)
      << log;
  EXPECT_EQ(FilesBelow(prefix), kInstalledFiles);
  ExpectSampleRunsWithCatalogueTexts(folder, (prefix / "bin/geoshift").string());
}

}  // namespace
}  // namespace geoshift::testing
