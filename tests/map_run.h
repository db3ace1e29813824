#ifndef GEOSHIFT_TESTS_MAP_RUN_H_
#define GEOSHIFT_TESTS_MAP_RUN_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geoshift::testing {

// How one run of the real geoshift went: its exit status (128 + the signal when a signal
// ended it) and everything it wrote to standard output.
struct RunResult {
  int exitStatus = -1;
  std::string console;
  std::string errors;  // standard error
};

// How a run is started: its command-line arguments and its locale (LC_ALL).
struct RunOptions {
  std::vector<std::string> arguments;
  std::string locale = "C";
  std::string binary;  // another copy of the program (an installed one); empty: the build's
  // The most address space the program may take (ulimit -v), in KiB; 0: no limit.
  uint64_t addressSpaceKib = 0;
};

// A temporary folder that holds the maps of one test and is the working folder of the runs
// made in it; the settings store points into it, so the user's home is never touched.
class MapFolder {
 public:
  MapFolder();
  ~MapFolder();
  MapFolder(const MapFolder&) = delete;
  MapFolder& operator=(const MapFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(std::string_view name, std::string_view bytes) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> Read(std::string_view name) const;
  // Runs geoshift here through the stream host with the answers on standard input.
  RunResult Run(std::string_view answers, const RunOptions& options = {}) const;
  // Runs geoshift here with arguments and nothing on standard input.
  RunResult RunCommandLine(const std::vector<std::string>& arguments,
                           std::string_view locale = "C") const;

 private:
  std::filesystem::path path_;
};

// Each line followed by CR LF.
std::string CrLf(const std::vector<std::string_view>& lines);

// The eight answers, one per line: the name and the seven numbers as typed.
std::string Answers(std::string_view name, std::string_view oldX, std::string_view oldY,
                    std::string_view newX, std::string_view newY, std::string_view angle,
                    std::string_view scaleX, std::string_view scaleY);
// The name and the identity transformation.
std::string IdentityAnswers(std::string_view name);
// What the console shows of the dialogue given those answers, the stream host's way: the
// banner, then each question with its answer echoed and CR LF (code page 932).
std::string EchoedDialogue(std::string_view name, std::string_view oldX, std::string_view oldY,
                           std::string_view newX, std::string_view newY, std::string_view angle,
                           std::string_view scaleX, std::string_view scaleY);

// The exit statuses of a run.
inline constexpr int kComplete = 0;
inline constexpr int kReported = 1;

// A file of the source tree (the sample map, a fixture), by its path from the top.
std::string ReadSourceFile(std::string_view relativePath);

// The header line of an error report as the console shows it (code page 932).
std::string ReportHeader(unsigned statement, int error);

// What standard error shows of a code page 932 text in the C locale (ASCII): each ASCII byte
// as it is, a '?' for every other character (a double-byte character, a single byte from
// 0x80).
std::string InTheCLocale(std::string_view cp932);

}  // namespace geoshift::testing

#endif  // GEOSHIFT_TESTS_MAP_RUN_H_
