/*
 * Starts the program as a child process, feeds and captures its streams, and watches it from
 * outside through /proc. The constructor makes a temporary folder for the stream files, wires
 * descriptors 0 to 2 to files or pipes and spawns; the destructor undoes this. Ended() does the
 * reaping while the object lives and stores the status, which Wait(), Signal() and the destructor
 * then go by, so a process id is not used after it has been given back. The free functions take
 * any process id and parse /proc text; a process that has gone mostly shows up there as an empty
 * string or no result.
 */
#include "tests/program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace geoshift::testing {

namespace {

// A file that cannot be opened gives an empty string, so callers cannot tell it from an empty
// file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Folds both ways of ending into one number, as a shell does: exit(2) gives 2, SIGKILL (9) gives
// 137.
int StatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

ProgramProcess::ProgramProcess(const Options& options) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "geoshift-process-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so pattern holds the real name afterwards. On
  // failure folder_ stays empty and pid_ stays -1, and Started() is false.
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  const std::string answers = folder_ + "/answers";
  const std::string out = folder_ + "/stdout";
  const std::string err = folder_ + "/stderr";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child opens it.
  std::ofstream(answers, std::ios::binary) << options.answers;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int inputEnds[2] = {-1, -1};
  // With O_CLOEXEC the child keeps just the copy that dup2 makes as descriptor 0. If it also
  // inherited the write end, it would hold its own input open and would not see the end after
  // CloseInput().
  if (options.heldInput && pipe2(inputEnds, O_CLOEXEC) == 0) {
    inputPipe_ = inputEnds[1];
    posix_spawn_file_actions_adddup2(&actions, inputEnds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, answers.c_str(), O_RDONLY, 0);
  }
  int pipeEnds[2] = {-1, -1};
  if (options.unreadConsole && pipe2(pipeEnds, O_CLOEXEC) == 0) {
    fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);  // the smallest a pipe can be
    consolePipe_ = pipeEnds[0];
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added, so the stream files are opened before the
  // directory changes.
  posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  // Under a limit of its own the program holds its three streams and nothing it inherited.
  if (options.openFileLimit != 0) posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  const std::string home = std::filesystem::path(options.configHome).parent_path().string();
  // The environment is built from nothing: apart from PATH, no variable of the test process
  // reaches the program.
  std::vector<std::string> env = {"LC_ALL=C", "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + options.configHome};
  if (const char* path = getenv("PATH")) env.push_back(std::string("PATH=") + path);
  if (!options.temporaryFolder.empty()) env.push_back("TMPDIR=" + options.temporaryFolder);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must not grow or change from here until the spawn.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = GEOSHIFT_BINARY;
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv = {binary.data()};
  // A limit of the program's own is set by a shell, which then becomes the program.
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  // After -c and the script, the shell takes the next word as $0, here the binary, and the rest as
  // "$@". The exec keeps the process id, so pid_ is the program's and not that of a shell above
  // it.
  std::string script =
      "ulimit -n " + std::to_string(options.openFileLimit) + " && exec \"$0\" \"$@\"";
  if (options.openFileLimit != 0) argv = {shell.data(), dashC.data(), script.data(), binary.data()};
  const std::string& started = options.openFileLimit != 0 ? shell : binary;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The child inherits this process's limits: a test that makes it fault sets the core
  // file size to 0 first.
  pid_t pid = -1;
  if (posix_spawn(&pid, started.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy by now. Were this write end left open, reads of the console pipe
  // would not reach an end when the program closes it, and TakeConsole() would hang.
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (inputEnds[0] >= 0) close(inputEnds[0]);
}

ProgramProcess::~ProgramProcess() {
  // A negative status_ means not yet reaped, so the id still belongs to this child; after reaping
  // the system may give it to another process.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    int ignored = 0;
    waitpid(pid_, &ignored, 0);
  }
  if (consolePipe_ >= 0) close(consolePipe_);
  CloseInput();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void ProgramProcess::Signal(int signal) const {
  if (pid_ > 0 && status_ < 0) kill(pid_, signal);
}

bool ProgramProcess::Ended() {
  if (status_ >= 0) return true;
  // A process that was not started counts as ended, so Wait() returns -1 at once instead of using
  // up its timeout.
  if (pid_ <= 0) return true;
  int waitStatus = 0;
  // WNOHANG makes waitpid return 0 while the child runs.
  if (waitpid(pid_, &waitStatus, WNOHANG) != pid_) return false;
  status_ = StatusOf(waitStatus);
  endingSignal_ = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
  return true;
}

int ProgramProcess::Wait(std::chrono::milliseconds timeout) {
  if (!WaitUntil([this] { return Ended(); }, timeout)) return -1;
  return status_;
}

std::string ProgramProcess::Console() const { return ReadAll(folder_ + "/stdout"); }
bool ProgramProcess::WaitingToWriteConsole() const {
  // The call the process is blocked in, and its first argument: "1 0x1 ..." is write(1, ...).
  std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
  std::string number, descriptor;
  call >> number >> descriptor;
  return number == "1" && descriptor == "0x1";
}

void ProgramProcess::DropConsole() const {
  if (consolePipe_ < 0) return;
  char bytes[4096];
  pollfd readable{consolePipe_, POLLIN, 0};
  // The poll with timeout 0 before each read keeps the read from blocking on an empty pipe.
  while (poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN) != 0 &&
         read(consolePipe_, bytes, sizeof bytes) > 0) {
  }
}

size_t ProgramProcess::ReadConsole(size_t count) const {
  if (consolePipe_ < 0) return 0;
  char bytes[4096];
  size_t got = 0;
  while (got < count) {
    // The cap leaves later bytes in the pipe for the next call: for a count of 5000, a read of
    // 4096 is followed by one of at most 904.
    const ssize_t n = read(consolePipe_, bytes, std::min(sizeof bytes, count - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool ProgramProcess::WriteInput(std::string_view bytes) const {
  if (inputPipe_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = write(inputPipe_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A pipe may take just part of the bytes; the loop goes on with what is left.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ProgramProcess::CloseInput() {
  if (inputPipe_ >= 0) close(inputPipe_);
  // Forgetting the descriptor lets the destructor call this again without closing a number that
  // has since been reused.
  inputPipe_ = -1;
}

std::string ProgramProcess::TakeConsole() const {
  std::string taken;
  if (consolePipe_ < 0) return taken;
  char bytes[4096];
  for (;;) {
    const ssize_t n = read(consolePipe_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 comes once the pipe is empty and its write ends are all closed.
    if (n <= 0) return taken;
    taken.append(bytes, static_cast<size_t>(n));
  }
}

std::string ProgramProcess::Errors() const { return ReadAll(folder_ + "/stderr"); }

std::optional<uint64_t> ProgramProcess::OffsetOf(const std::string& path) const {
  return OffsetInProcess(pid_, path);
}

std::optional<uint64_t> OffsetInProcess(pid_t pid, const std::string& path) {
  std::error_code error;
  // The links in /proc/<pid>/fd show resolved paths, so the wanted path is resolved too before
  // comparing.
  const std::filesystem::path wanted = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  const std::string proc = "/proc/" + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) != wanted) continue;
    std::istringstream info(ReadAll(proc + "/fdinfo/" + entry.path().filename().string()));
    std::string field;
    uint64_t value = 0;
    // fdinfo holds name and number pairs such as "pos: 4096"; the loop ends at the first pair that
    // does not parse.
    while (info >> field >> value) {
      if (field == "pos:") return value;
    }
  }
  return std::nullopt;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so even a timeout of 0 tests it once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

uint64_t FileSizeOf(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string ProcessStatField(pid_t pid, int index) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // pid (command) state ppid ...: the command may hold blanks, so read after its ')'.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int i = 0; i <= index && rest >> field; ++i) {
  }
  return field;
}

pid_t ChildProcessOf(pid_t parent) {
  const std::vector<pid_t> children = ChildProcessesOf(parent);
  return children.empty() ? -1 : children.front();
}

std::vector<pid_t> ChildProcessesOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Names in /proc that are not all digits are not processes, and stoi would throw on them.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stoi(name));
    // A process that ended since the listing gives an empty field, which matches no parent.
    if (ProcessStatField(pid, 1) == std::to_string(parent)) children.push_back(pid);
  }
  return children;
}

bool ProcessSignalSetHas(pid_t pid, const std::string& field, int signal) {
  std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(field + ":")) continue;
    const uint64_t set = std::stoull(line.substr(field.size() + 1), nullptr, 16);
    // The set is a hexadecimal mask with signal n at bit n - 1: SIGTERM (15) is bit 14, so a set
    // of 4000 holds it.
    return ((set >> (signal - 1)) & 1) != 0;
  }
  return false;
}

bool ProcessRuns(pid_t pid) {
  const std::string state = ProcessStatField(pid, 0);
  // A zombie keeps its /proc entry until it is reaped, so the state must be looked at and not just
  // whether the entry exists.
  return !state.empty() && state != "Z" && state != "X";
}

std::string BlockedSystemCall(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  call >> number;
  return number;
}

}  // namespace geoshift::testing
