#include "host/fault_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/charset.h"
#include "host/seam_replacement.h"

namespace geoshift {
namespace {

// Everything the handler needs is made ready beforehand in fixed storage: a signal
// handler may not allocate, convert or format with the C library.

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

// A fixed-size byte text.
template <size_t N>
struct FixedText {
  char bytes[N];
  size_t size = 0;
  void Set(std::string_view text) {
    size = text.size() < N ? text.size() : N;
    // An empty text may have no bytes at all behind it (no settings folder: no paths).
    if (size != 0) std::memcpy(bytes, text.data(), size);
  }
};

// The module name as the program holds it, as the record holds it (UTF-8) and as standard
// error shows it. Two slots, so that a fault in the middle of a change still finds one
// whole name.
struct ModuleSlot {
  FixedText<128> cp932;
  FixedText<384> utf8;
  FixedText<384> shown;
};
ModuleSlot moduleSlots[2];
std::atomic<int> activeModuleSlot{0};
std::string lastModule;  // the name in the active slot, to skip needless changes

struct Prepared {
  FixedText<PATH_MAX> recordPath;
  FixedText<PATH_MAX> temporaryPath;
  FixedText<PATH_MAX> recordFolder;
  FixedText<PATH_MAX> storeBase;  // the folder above the record's folder
  FixedText<64> modeText;
  FixedText<64> versionText;
  FixedText<128> textLead;          // "続行不可能なエラーが発生しました "
  FixedText<64> unknownModule;      // "(モジュール名不明)"
  FixedText<64> unknownModuleUtf8;  // the same for the record
  FixedText<32> textTail;           // "行]\r\n"
  const uint16_t* statementNumber = nullptr;
};
Prepared prepared;

std::atomic<FaultHook> terminalRestoreHook{nullptr};
std::atomic<FaultHook> outputFlushHook{nullptr};

struct sigaction previousActions[kSignalCount];
stack_t previousStack;
bool installed = false;
// Large enough for the handler's own buffers below plus the kernel's signal frame.
alignas(64) char alternateStack[128 * 1024];
volatile sig_atomic_t faultUnderWay = 0;

SeamReplacement<FaultReporter> replacement;

constexpr char kLeadCp932[] =
    "\x91\xb1\x8ds\x95s\x89\xc2\x94\x5c\x82\xc8\x83G\x83\x89\x81[\x82\xaa\x94\xad\x90\xb6"
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd ";
constexpr char kUnknownModuleCp932[] = "(\x83\x82\x83W\x83\x85\x81[\x83\x8b\x96\xbc\x95s\x96\xbe)";
constexpr char kTailCp932[] = "\x8ds]\r\n";  // 行]

// A byte buffer that fills up and silently stops at its end.
struct Builder {
  char* bytes;
  size_t capacity;
  size_t size = 0;
  void Add(const char* data, size_t n) {
    if (n > capacity - size) n = capacity - size;
    std::memcpy(bytes + size, data, n);
    size += n;
  }
  template <size_t N>
  void Add(const FixedText<N>& text) {
    Add(text.bytes, text.size);
  }
  void Add(const char* text) { Add(text, std::strlen(text)); }
  void AddUnsigned(uintmax_t value) {
    char digits[24];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Add(&digits[--n], 1);
  }
};

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The module for the record (UTF-8) or for standard error.
void AddModule(Builder& out, bool forRecord) {
  const ModuleSlot& slot = moduleSlots[activeModuleSlot.load(std::memory_order_relaxed)];
  if (slot.cp932.size == 0) {
    out.Add(forRecord ? prepared.unknownModuleUtf8 : prepared.unknownModule);
  } else {
    out.Add(forRecord ? slot.utf8 : slot.shown);
  }
}

uint16_t FaultStatement() {
  return prepared.statementNumber != nullptr ? *prepared.statementNumber : 0;
}

void WriteFaultText() {
  char bytes[1024];
  Builder text{bytes, sizeof bytes};
  text.Add(prepared.textLead);
  AddModule(text, /*forRecord=*/false);
  text.Add(" [");
  text.AddUnsigned(FaultStatement());
  text.Add(prepared.textTail);
  WriteAll(STDERR_FILENO, text.bytes, text.size);
}

bool IsFaultValueLine(const char* line, size_t size) {
  static const char* const kNames[] = {"XMODL=", "XLINE=", "XMODE=", "XRTL=", "XADDR=", "XCODE="};
  for (const char* name : kNames) {
    size_t n = std::strlen(name);
    if (size >= n && std::memcmp(line, name, n) == 0) return true;
  }
  return false;
}

// Keeps the record's other values and replaces the fault's own, as the normal writer does.
void WriteFaultRecord(int signal, const void* address) {
  if (prepared.recordPath.size == 0) return;
  static char oldRecord[16 * 1024];
  static char newRecord[17 * 1024];
  size_t oldSize = 0;
  int in = open(prepared.recordPath.bytes, O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    ssize_t n;
    while (oldSize < sizeof oldRecord &&
           (n = read(in, oldRecord + oldSize, sizeof oldRecord - oldSize)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      oldSize += static_cast<size_t>(n);
    }
    close(in);
  }
  Builder out{newRecord, sizeof newRecord};
  size_t start = 0;
  for (size_t i = 0; i < oldSize; ++i) {
    if (oldRecord[i] != '\n') continue;
    if (!IsFaultValueLine(oldRecord + start, i - start)) out.Add(oldRecord + start, i + 1 - start);
    start = i + 1;
  }
  out.Add("XMODL=");
  AddModule(out, /*forRecord=*/true);
  out.Add("\nXLINE=");
  out.AddUnsigned(FaultStatement());
  out.Add("\nXMODE=");
  out.Add(prepared.modeText);
  out.Add("\nXRTL=");
  out.Add(prepared.versionText);
  // See docs/behaviour.md, "A fault is recorded by its signal".
  out.Add("\nXADDR=");
  out.AddUnsigned(reinterpret_cast<uintptr_t>(address));
  out.Add("\nXCODE=");
  out.AddUnsigned(static_cast<unsigned>(signal));
  out.Add("\n");

  mkdir(prepared.storeBase.bytes, 0700);
  mkdir(prepared.recordFolder.bytes, 0700);
  // A fresh file of our own: whatever stands at the temporary name (a link planted there
  // could lead to any of the user's files) is taken away, never written through.
  unlink(prepared.temporaryPath.bytes);
  int fd = open(prepared.temporaryPath.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0600);
  if (fd < 0) return;
  fchmod(fd, 0600);
  WriteAll(fd, out.bytes, out.size);
  fsync(fd);
  close(fd);
  rename(prepared.temporaryPath.bytes, prepared.recordPath.bytes);
}

void OnFault(int signal, siginfo_t* info, void* /*context*/) {
  int savedErrno = errno;
  if (faultUnderWay == 0) {
    faultUnderWay = 1;
    // The data first: what was handed to an output file reaches it.
    if (FaultHook flush = outputFlushHook.load()) flush();
    // Then the terminal, so that the text below is seen on the normal screen.
    if (FaultHook restore = terminalRestoreHook.load()) restore();
    WriteFaultText();
    // The address means something only for a fault of the program itself; a signal sent
    // by a process (si_code <= 0) carries the sender there instead.
    bool ownFault = info != nullptr && info->si_code > 0;
    WriteFaultRecord(signal, ownFault ? info->si_addr : nullptr);
  }
  // The default action ends the process: at once when the signal was sent, and when the
  // faulting instruction runs again otherwise.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  errno = savedErrno;
}

// Null-terminated copy of a path's folder part.
std::string_view FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

template <size_t N>
void SetPath(FixedText<N>& target, std::string_view path) {
  target.Set(path.size() < N ? path : std::string_view());
  target.bytes[target.size] = '\0';
}

std::string Utf8Of(std::string_view cp932) {
  return Cp932ToUtf8(cp932).value_or(std::string(cp932));
}

void FillModuleSlot(ModuleSlot& slot, std::string_view cp932Module) {
  slot.cp932.Set(cp932Module);
  const std::string_view held(slot.cp932.bytes, slot.cp932.size);
  slot.utf8.Set(Utf8Of(held));
  // As the other lines on standard error, in the locale's character set.
  // See docs/behaviour.md, "Standard error is in the locale's character set".
  slot.shown.Set(Cp932ToLocaleReadable(held));
}

}  // namespace

FaultReportHold::FaultReportHold() {
  sigset_t faults;
  sigemptyset(&faults);
  for (int s : kFaultSignals) sigaddset(&faults, s);
  pthread_sigmask(SIG_BLOCK, &faults, &previous_);
}

FaultReportHold::~FaultReportHold() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void SetFaultTerminalRestoreHook(FaultHook hook) { terminalRestoreHook.store(hook); }
void SetFaultOutputFlushHook(FaultHook hook) { outputFlushHook.store(hook); }

FaultReporter* ReplaceFaultReporter(FaultReporter* reporter) {
  return replacement.Replace(reporter);
}

void SetFaultModule(std::string_view cp932Module) {
  if (FaultReporter* reporter = replacement.Installed()) [[unlikely]]
    return reporter->SetModule(cp932Module);
  if (cp932Module == lastModule) return;
  int next = 1 - activeModuleSlot.load(std::memory_order_relaxed);
  FillModuleSlot(moduleSlots[next], cp932Module);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  activeModuleSlot.store(next, std::memory_order_relaxed);
  lastModule.assign(cp932Module);
}

void InstallFaultReport(const FaultReportSetup& setup) {
  if (FaultReporter* reporter = replacement.Installed()) [[unlikely]]
    return reporter->Install(setup);
  if (installed) RemoveFaultReport();
  std::string_view record = setup.recordPath;
  SetPath(prepared.recordPath, record);
  SetPath(prepared.temporaryPath,
          record.empty() ? std::string() : std::string(record) + ".fault-tmp");
  SetPath(prepared.recordFolder, FolderOf(record));
  SetPath(prepared.storeBase, FolderOf(FolderOf(record)));
  prepared.modeText.Set(setup.modeText);
  prepared.versionText.Set(setup.versionText);
  prepared.textLead.Set(Cp932ToLocaleReadable(kLeadCp932));
  prepared.unknownModule.Set(Cp932ToLocaleReadable(kUnknownModuleCp932));
  prepared.unknownModuleUtf8.Set(Utf8Of(kUnknownModuleCp932));
  prepared.textTail.Set(Cp932ToLocaleReadable(kTailCp932));
  prepared.statementNumber = setup.statementNumber;
  faultUnderWay = 0;

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, &previousStack);

  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // A second fault inside the report is not reported again: the kernel ends the process.
  for (int s : kFaultSignals) sigaddset(&action.sa_mask, s);
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kFaultSignals[i], &action, &previousActions[i]);
  }
  installed = true;
}

void RemoveFaultReport() {
  if (FaultReporter* reporter = replacement.Installed()) [[unlikely]]
    return reporter->Remove();
  if (!installed) return;
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kFaultSignals[i], &previousActions[i], nullptr);
  }
  sigaltstack(&previousStack, nullptr);
  installed = false;
}

}  // namespace geoshift
