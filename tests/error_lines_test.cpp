// What a report leaves on standard error through the stream host: one line that names the
// map and the line of it where the run stopped, in the form compilers use, and the
// attribute table (.mid) carried over beside the new map after a complete conversion.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

const std::string kHeader = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});

// The report's header as the console showed it, without the line end before it.
std::string ShownHeader(const std::string& console) {
  const size_t start = console.find("\r\nGEOSHIFT [");
  if (start == std::string::npos) return "<no report>";
  const size_t end = console.find(']', console.find(']', start) + 1);
  return console.substr(start + 2, end - start - 1);
}

// The first line of standard error, without its line feed.
std::string FirstLine(const std::string& errors) { return errors.substr(0, errors.find('\n')); }

struct NamedErrorCase {
  const char* what;
  std::string map;  // town.mif's bytes; empty: no town.mif
  std::string answer;
  std::string prefix;  // what comes before the report's header on the error line
  int error;
};

const std::vector<NamedErrorCase> kNamedErrors = {
    {"a missing map names the map alone", "", "nomap", "nomap.mif: ", 63},
    {"a number out of range names its line", kHeader + CrLf({"Point 139 35", "Point 1E600 35"}),
     "town", "town.mif:7: ", 6},
    {"a line inside an object counts every line before it",
     kHeader + CrLf({"Pline 2", "139 35", "1D999 35", "Point 1 1"}), "town", "town.mif:8: ", 6},
    {"a lone CR ends a line as CR LF does", kHeader + "Point 1 1\rPoint 2 2\rPoint 1E600 3\r\n",
     "town", "town.mif:8: ", 6},
    {"a header with no Data line names its last line", CrLf({"Version 300", "Columns 1"}), "town",
     "town.mif:2: ", 54},
    {"an empty map has no line to name", std::string(), "empty", "empty.mif: ", 54},
    {"a line too long names the line being read",
     kHeader + CrLf({"Point 1 1", std::string(40000, 'x')}), "town", "town.mif:7: ", 15},
    {"a folder typed with the name is kept as typed", kHeader + CrLf({"Point 1E600 1"}),
     "sub\\town", "sub\\town.mif:6: ", 6},
};

TEST(ErrorLine, NamesTheMapAndTheLineWhereTheRunStopped) {
  for (const NamedErrorCase& c : kNamedErrors) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    if (c.answer == "empty") folder.Write("empty.mif", "");
    if (!c.map.empty()) {
      folder.Write(c.answer.starts_with("sub") ? "sub/town.mif" : "town.mif", c.map);
    }
    RunResult run = folder.Run(IdentityAnswers(c.answer));
    EXPECT_EQ(run.exitStatus, kReported);
    const std::string header = ShownHeader(run.console);
    const std::string anyStatement = ReportHeader(0, c.error);
    EXPECT_EQ(header.substr(header.find(']') + 1), anyStatement.substr(anyStatement.find(']') + 1));
    // In the C locale the line is the report's, each Japanese character a '?'.
    const std::string line = FirstLine(run.errors);
    const std::string shownHeader = InTheCLocale(header);
    EXPECT_EQ(line.substr(0, c.prefix.size() + shownHeader.size()), c.prefix + shownHeader) << line;
    EXPECT_EQ(run.errors.size(), line.size() + 1) << "one line only: " << run.errors;
  }
}

// The line ends in the catalogue's text and is written in the locale's character set.
TEST(ErrorLine, IsUtf8InAUtf8LocaleWithTheCatalogueText) {
  MapFolder folder;
  folder.Write("town.mif", kHeader);
  folder.Write("town_new.mif", "kept");
  RunOptions options;
  options.locale = "C.UTF-8";
  RunResult run = folder.Run(IdentityAnswers("town"), options);
  EXPECT_EQ(run.exitStatus, kReported);
  EXPECT_EQ(
      run.errors,
      "town_new.mif: GEOSHIFT [58\xe8\xa1\x8c]:\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc[64] "
      "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x81\xaf\xe6\x97\xa2\xe3\x81\xab"
      "\xe5\xad\x98\xe5\x9c\xa8\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\n");  // ファイルは既に存在します
  EXPECT_EQ(folder.Read("town_new.mif"), "kept");
}

// Nothing else changes on standard error: a complete run and an interrupted dialogue write
// nothing there.
TEST(ErrorLine, OnlyReportsWriteIt) {
  MapFolder folder;
  folder.Write("town.mif", kHeader + CrLf({"Point 1 1"}));
  RunResult complete = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(complete.exitStatus, kComplete);
  EXPECT_EQ(complete.errors, "");
  RunResult interrupted = folder.Run("tow\x18\n");
  EXPECT_EQ(interrupted.exitStatus, 2);
  EXPECT_EQ(interrupted.errors, "");
}

const std::string kTable = "\"Tokyo\"\r\n\"Kamakura\"\r\n";

struct TableCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // besides town.mif
  std::string newTable;      // what the new table holds afterwards; empty: there is none
  std::string newTableName;  // the new table's name, which keeps the table's own extension
};

const std::vector<TableCase> kTables = {
    {"the table is copied byte for byte", {{"town.mid", kTable}}, kTable, "town_new.mid"},
    {"the extension in any letter case, kept as it is",
     {{"town.MID", kTable}},
     kTable,
     "town_new.MID"},
    {"the table's own spelling is taken first",
     {{"town.MID", "upper"}, {"town.mid", kTable}},
     kTable,
     "town_new.mid"},
    {"no table, nothing to carry over", {}, "", "town_new.mid"},
};

TEST(AttributeTable, GoesBesideTheNewMapAfterACompleteConversion) {
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    folder.Write("town.mif", kHeader + CrLf({"Point 1 1"}));
    for (const auto& [name, bytes] : c.files) folder.Write(name, bytes);
    RunResult run = folder.Run(IdentityAnswers("town"));
    EXPECT_EQ(run.exitStatus, kComplete);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(folder.Read(c.newTableName).value_or(""), c.newTable);
    // No copy under another spelling of its extension.
    for (const char* other : {"town_new.mid", "town_new.MID"}) {
      if (other != c.newTableName) {
        EXPECT_FALSE(folder.Read(other).has_value()) << other;
      }
    }
    EXPECT_TRUE(folder.Read("town_new.mif").has_value());
    EXPECT_FALSE(folder.Read("town_new.mid.partial").has_value());
  }
}

// GEOSHIFT [58行]:エラー[64] ファイルは既に存在します
const std::string kExistingLine = InTheCLocale(
    "GEOSHIFT [58\x8ds]:\x83G\x83\x89\x81[[64] "
    "\x83t\x83@\x83\x43\x83\x8b\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7\n");

// A new table that already stands beside the map would be kept beside a new map it does
// not belong to: it is refused as an existing new map is, before anything is converted,
// and the line names the table. With the map there too, the map's refusal comes first.
TEST(AttributeTable, AnExistingNewTableIsRefusedBeforeTheNewMapIsBegun) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // besides town.mif
    std::string named;                                       // what the line names
  };
  const Case cases[] = {
      {"beside a map with a table",
       {{"town.mid", kTable}, {"town_new.mid", "mine"}},
       "town_new.mid"},
      {"beside a map without one", {{"town_new.mid", "mine"}}, "town_new.mid"},
      {"with the new map there too",
       {{"town.mid", kTable}, {"town_new.mid", "mine"}, {"town_new.mif", "kept"}},
       "town_new.mif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    folder.Write("town.mif", kHeader + CrLf({"Point 1 1"}));
    for (const auto& [name, bytes] : c.files) folder.Write(name, bytes);
    for (bool commandLine : {false, true}) {
      SCOPED_TRACE(commandLine ? "on the command line" : "in the dialogue");
      const RunResult run =
          commandLine ? folder.RunCommandLine({"town.mif"}) : folder.Run(IdentityAnswers("town"));
      EXPECT_EQ(run.exitStatus, kReported);
      EXPECT_EQ(run.errors, c.named + ": " + kExistingLine);
      if (!commandLine) {
        EXPECT_EQ(ShownHeader(run.console), ReportHeader(58, 64).substr(2));
        // Nothing after the open: "ヘッダー部分処理開始" is never shown.
        EXPECT_EQ(run.console.find("\x83w\x83"
                                   "b\x83_\x81[\x95\x94\x95\xaa"),
                  std::string::npos);
      }
      EXPECT_EQ(folder.Read("town_new.mid"), "mine");
      EXPECT_EQ(folder.Read("town_new.mif").has_value(), c.named == "town_new.mif");
      EXPECT_FALSE(folder.Read("town_new.mif.partial").has_value());
    }
  }
}

// " (途中まで: town_new.mif.partial)" after the report's text: where the stopped map stands.
TEST(ErrorLine, NamesTheFileTheStoppedMapIsLeftIn) {
  MapFolder folder;
  folder.Write("sub/town.mif", kHeader + CrLf({"Point 1 1", "Point 1E600 1"}));
  RunResult run = folder.Run(IdentityAnswers("sub\\town"));
  EXPECT_EQ(run.exitStatus, kReported);
  const std::string line = FirstLine(run.errors);
  EXPECT_TRUE(line.starts_with("sub\\town.mif:7: GEOSHIFT [")) << line;
  EXPECT_TRUE(line.ends_with(" (????: sub\\town_new.mif.partial)"))  // 途中まで, in ASCII
      << line;
  EXPECT_EQ(run.errors.size(), line.size() + 1) << "one line only: " << run.errors;
  EXPECT_TRUE(folder.Read("sub/town_new.mif.partial").has_value());
  // In a UTF-8 locale as the rest of the line.
  RunOptions options;
  options.locale = "C.UTF-8";
  run = folder.Run(IdentityAnswers("sub\\town"), options);
  EXPECT_TRUE(FirstLine(run.errors)
                  .ends_with(" (\xe9\x80\x94\xe4\xb8\xad\xe3\x81\xbe\xe3\x81\xa7: "
                             "sub\\town_new.mif.partial)"))
      << run.errors;
  // A report before the new map is begun has no such file to name.
  folder.Write("town_new.mif", "kept");
  folder.Write("town.mif", kHeader);
  run = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(run.errors.find(".partial"), std::string::npos) << run.errors;
}

TEST(AttributeTable, ARunThatStopsWritesNone) {
  MapFolder folder;
  folder.Write("town.mif", kHeader + CrLf({"Point 1E600 1"}));
  folder.Write("town.mid", kTable);
  EXPECT_EQ(folder.Run(IdentityAnswers("town")).exitStatus, kReported);
  EXPECT_FALSE(folder.Read("town_new.mid").has_value());
  EXPECT_FALSE(folder.Read("town_new.mid.partial").has_value());
  // Interrupted at the first question after the name: no map and no table.
  EXPECT_EQ(folder.Run("town\n\x18\n").exitStatus, 2);
  EXPECT_FALSE(folder.Read("town_new.mid").has_value());
}

// For as long as it lives no file of this process or of the runs it starts grows past
// 64 MiB: a table that is copied for ever fills no disk should its refusal be undone.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, rlim_t{64} << 20);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

void BindSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size());
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  close(fd);  // the socket's name stays
}

struct NoFileTableCase {
  const char* what;
  const char* name;  // the table's name as it stands beside town.mif
  std::function<void(const std::filesystem::path& table)> make;
};

const std::vector<NoFileTableCase> kNoFileTables = {
    {"a link to a device that never ends", "town.mid",
     [](const std::filesystem::path& table) {
       std::filesystem::create_symlink("/dev/zero", table);
     }},
    {"a named pipe", "town.mid",
     [](const std::filesystem::path& table) { ASSERT_EQ(mkfifo(table.c_str(), 0600), 0); }},
    {"a folder", "town.mid",
     [](const std::filesystem::path& table) { std::filesystem::create_directory(table); }},
    {"a socket", "town.mid", [](const std::filesystem::path& table) { BindSocket(table); }},
    {"the extension in another letter case", "town.MID",
     [](const std::filesystem::path& table) { ASSERT_EQ(mkfifo(table.c_str(), 0600), 0); }},
};

// GEOSHIFT [57行]:エラー[55] ファイル名が正しくありません
const std::string kRefusedTableLine =
    "GEOSHIFT [57\x8ds]:\x83G\x83\x89\x81[[55] "
    "\x83t\x83@\x83\x43\x83\x8b\x96\xbc\x82\xaa\x90\xb3\x82\xb5\x82\xad\x82\xa0\x82\xe8"
    "\x82\xdc\x82\xb9\x82\xf1\n";

TEST(AttributeTable, ThatIsNoRegularFileIsRefusedBeforeTheNewMapIsBegun) {
  FileSizeLimit limit;
  for (const NoFileTableCase& c : kNoFileTables) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    folder.Write("town.mif", kHeader + CrLf({"Point 1 1"}));
    c.make(folder.path() / c.name);
    for (bool commandLine : {false, true}) {
      SCOPED_TRACE(commandLine ? "on the command line" : "in the dialogue");
      const RunResult run =
          commandLine ? folder.RunCommandLine({"town.mif"}) : folder.Run(IdentityAnswers("town"));
      EXPECT_EQ(run.exitStatus, kReported);
      EXPECT_EQ(run.errors, std::string(c.name) + ": " + InTheCLocale(kRefusedTableLine));
      if (!commandLine) {
        EXPECT_EQ(ShownHeader(run.console), ReportHeader(57, 55).substr(2));
      }
      EXPECT_FALSE(folder.Read("town_new.mif").has_value());
      EXPECT_FALSE(folder.Read("town_new.mif.partial").has_value());
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "town_new.mid"));
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "town_new.MID"));
    }
  }
}

}  // namespace
}  // namespace geoshift::testing
