/*
 * Runs the program as a child process in a throwaway folder, and builds the byte strings its
 * answers and console output are made of. A run passes through files: the answers are written into
 * the folder, the child's three standard streams are opened on files there, and once it has ended
 * its output is read back into the result. The text helpers keep no state; they share one order of
 * the eight questions, which the answers and the expected echo must both follow.
 */
#include "tests/map_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "driver/dialogue_texts.h"

extern char** environ;

namespace geoshift::testing {

// mkdtemp fills in the X's in place, so the pattern has to be a writable string, and it holds the
// real path afterwards.
MapFolder::MapFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "geoshift-map-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::create_directory(path_ / "config");
}

// The error_code overload keeps a failed removal from throwing out of a destructor, which would
// end the whole test run.
MapFolder::~MapFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void MapFolder::Write(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An absent file gives nullopt and an empty one "", so a test can tell "not written" from "written
// empty".
std::optional<std::string> MapFolder::Read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Blocks until the child ends. The stream files have fixed names, so one folder takes one run at a
// time.
RunResult MapFolder::Run(std::string_view answers, const RunOptions& options) const {
  const std::string answersFile = (path_ / "answers.txt").string();
  const std::string consoleFile = (path_ / "console.txt").string();
  const std::string errorsFile = (path_ / "errors.txt").string();
  Write("answers.txt", answers);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, answersFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, path_.c_str());

  // The environment is built afresh, so the caller's own locale variables cannot change the
  // result.
  std::vector<std::string> env = {"LC_ALL=" + options.locale, "HOME=" + path_.string(),
                                  "XDG_CONFIG_HOME=" + (path_ / "config").string()};
  if (const char* pathVar = getenv("PATH")) env.push_back(std::string("PATH=") + pathVar);
  // These pointers reach into env's strings: env must not grow or change from here until the
  // spawn.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = options.binary.empty() ? GEOSHIFT_BINARY : options.binary;
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv = {binary.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A limit is set by the shell, which then becomes the program: sh -c '...' KiB program args.
  std::string shell = "/bin/sh", shellFlag = "-c", limitThenRun = "ulimit -v \"$0\" && exec \"$@\"",
              limit = std::to_string(options.addressSpaceKib);
  // The shell gets the limit as $0 and the program with its arguments as "$@". Because of exec,
  // the process waited for below is the program itself, and the status is its own.
  if (options.addressSpaceKib != 0) {
    argv.insert(argv.begin(), {shell.data(), shellFlag.data(), limitThenRun.data(), limit.data()});
  }

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start geoshift");
  int status = 0;
  waitpid(pid, &status, 0);

  RunResult result;
  // A death by signal is told as a shell tells it: SIGINT, 2, gives 130.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console = Read("console.txt").value_or("");
  result.errors = Read("errors.txt").value_or("");
  std::filesystem::remove(path_ / "answers.txt");
  std::filesystem::remove(path_ / "console.txt");
  std::filesystem::remove(path_ / "errors.txt");
  return result;
}

// Standard input is an empty file here, so a question would meet the end of input at once.
RunResult MapFolder::RunCommandLine(const std::vector<std::string>& arguments,
                                    std::string_view locale) const {
  RunOptions options;
  options.arguments = arguments;
  options.locale = locale;
  return Run("", options);
}

std::string CrLf(const std::vector<std::string_view>& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string Answers(std::string_view name, std::string_view oldX, std::string_view oldY,
                    std::string_view newX, std::string_view newY, std::string_view angle,
                    std::string_view scaleX, std::string_view scaleY) {
  std::string text;
  for (std::string_view answer : {name, oldX, oldY, newX, newY, angle, scaleX, scaleY}) {
    text += answer;
    text += '\n';
  }
  return text;
}

namespace {
std::string Question(std::string_view prompt, std::string_view typed) {
  return std::string(prompt) + "? " + std::string(typed) + "\r\n";
}
}  // namespace

// The rotation note stands between the new Y and the angle. What follows the last answer is left
// to the caller.
std::string EchoedDialogue(std::string_view name, std::string_view oldX, std::string_view oldY,
                           std::string_view newX, std::string_view newY, std::string_view angle,
                           std::string_view scaleX, std::string_view scaleY) {
  return CrLf({kBannerTitle, kBannerMifConversion, kBannerRegionPline, kBannerOtherKinds,
               kBannerLatLong}) +
         Question(kAskFileName, name) + Question(kAskOldX, oldX) + Question(kAskOldY, oldY) +
         Question(kAskNewX, newX) + Question(kAskNewY, newY) + CrLf({kRotationNote}) +
         Question(kAskAngle, angle) + Question(kAskScaleX, scaleX) + Question(kAskScaleY, scaleY);
}

std::string IdentityAnswers(std::string_view name) {
  return Answers(name, "0", "0", "0", "0", "0", "1", "1");
}

// Throws, so that a missing fixture cannot pass for an empty text.
std::string ReadSourceFile(std::string_view relativePath) {
  std::ifstream in(std::filesystem::path(GEOSHIFT_SOURCE_DIR) / relativePath, std::ios::binary);
  if (!in) throw std::runtime_error("missing source file " + std::string(relativePath));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReportHeader(unsigned statement, int error) {
  // "\r\nGEOSHIFT [n行]:エラー[e]" in code page 932.
  return "\r\nGEOSHIFT [" + std::to_string(statement) + "\x8d\x73]:\x83\x47\x83\x89\x81\x5b[" +
         std::to_string(error) + "]";
}

// Each character outside ASCII becomes one '?', whether of one byte or two: "[58\x8d\x73]" gives
// "[58?]". Without skipping the trail byte, 0x73 would show as an 's'.
std::string InTheCLocale(std::string_view cp932) {
  std::string shown;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const auto b = static_cast<uint8_t>(cp932[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && i + 1 < cp932.size()) ++i;  // the trail byte belongs to the same character
    shown += b < 0x80 ? static_cast<char>(b) : '?';
  }
  return shown;
}

}  // namespace geoshift::testing
