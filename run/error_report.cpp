#include "run/error_report.h"

#include <optional>

#include "consolehost/error_box.h"
#include "consolehost/held_notes.h"
#include "core/error_record.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/catalogue_loader.h"
#include "run/run_control.h"
#include "run/run_end.h"
#include "text/escaped_names.h"

namespace geoshift {
namespace {

// 行 is the two bytes 0x8D 0x73, so the s here is its second byte. Likewise the first [ of
// kErrorWord belongs to ー (0x81 0x5B), and only the second one opens the error number.
constexpr std::string_view kLineWordAndBracket = "\x8ds]";       // 行]
constexpr std::string_view kErrorWord = ":\x83G\x83\x89\x81[[";  // :エラー[

std::string BoxCaption() { return TheRunState().programName + ".EXE"; }

// What the standard error lines name: see NameReportedFile.
struct ReportedFile {
  std::string name;
  uint16_t lineChannel = 0;
  bool named = false;
  bool sayStops = false;
  std::string unfinishedOutput;
};
ReportedFile reported;

// " (途中まで: town_new.mif.partial)": where the new map stands as far as it was written.
// See docs/behaviour.md, "The final name only for a finished map".
constexpr std::string_view kAsFarAs = " (\x93\x72\x92\x86\x82\xdc\x82\xc5: ";
std::string UnfinishedOutputNote() {
  if (reported.unfinishedOutput.empty()) return {};
  return std::string(kAsFarAs) + EscapedName(reported.unfinishedOutput, ShownCharset::kCp932) + ")";
}

// "town.mif:12: " (or "town.mif: ", or "geoshift: " before a file is named). The name is
// code page 932 text like the rest of the line.
// See docs/behaviour.md, "Names on standard error show their control bytes escaped".
std::string LinePrefix() {
  std::string prefix =
      reported.named ? EscapedName(reported.name, ShownCharset::kCp932) : TheRunState().programName;
  if (reported.named && reported.lineChannel != 0) {
    if (const uint64_t line = ChannelLineNumber(reported.lineChannel)) {
      prefix += ":" + std::to_string(line);
    }
  }
  return prefix + ": ";
}

// "エラー文のカタログを読み込めません": said where the error's text would stand when
// the catalogue cannot be had (missing, refused, cut short, not a library).
constexpr std::string_view kTextsMissing =
    "\x83\x47\x83\x89\x81\x5b\x95\xb6\x82\xcc\x83\x4a\x83\x5e\x83\x8d\x83\x4f\x82\xf0"
    "\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";

// The text a report shows after its header: the catalogue's, or the words that say the
// catalogue is missing; nothing when the catalogue has no text for the number that fits.
// See docs/behaviour.md, "A catalogue that cannot be used is said to be missing".
std::optional<std::string> ReportText(uint16_t error, size_t bufferSize) {
  CatalogueAnswer answer = AskCatalogue(error, bufferSize);
  if (!answer.loaded) return std::string(kTextsMissing);
  return std::move(answer.text);
}

// A catalogue text on one line.
std::string OnOneLine(std::string text) {
  // CR and LF are never the second byte of a code page 932 character, so replacing byte by byte
  // cannot split one.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// See docs/behaviour.md, "Errors on standard error".
void NameReportedFile(std::string_view name, uint16_t lineChannel) {
  reported.name.assign(name);
  reported.lineChannel = lineChannel;
  reported.named = true;
}

void SayStopsOnStandardError(bool say) { reported.sayStops = say; }

void NameUnfinishedOutput(std::string_view name) { reported.unfinishedOutput.assign(name); }

// The report's words for the error after a line's "...エラー[63]", with their blank.
std::string TextOnTheLine(uint16_t error) {
  std::optional<std::string> text = ReportText(error, kConsoleErrorTextBuffer);
  return text ? " " + OnOneLine(std::move(*text)) : std::string();
}

void HoldErrorLine(uint16_t error) {
  const RunState& run = TheRunState();
  std::string line = LinePrefix();
  // The header without the line end that opens it on the console.
  line += FormatReportHeader(run.currentModule, run.statementNumber, error).substr(2);
  HoldNoteForStandardError(line + TextOnTheLine(error) + UnfinishedOutputNote() + "\n");
}

// See docs/behaviour.md, "A wrong file name is said at the terminal and asked again".
std::string FormatFileErrorNote(std::string_view file, uint16_t error) {
  std::string note(file);
  note += ": ";
  note += kErrorWord.substr(1);  // the header's word without its colon
  note += std::to_string(error) + "]";
  return note + TextOnTheLine(error);
}

// Forgets the file and its channel but carries sayStops over, so that choice holds until
// SayStopsOnStandardError changes it.
void ResetReportedFile() {
  const bool sayStops = reported.sayStops;
  reported = ReportedFile{};
  reported.sayStops = sayStops;
}

// See docs/behaviour.md, "A stopped map of a batch says so".
void HoldStopLine(int exitStatus) {
  if (exitStatus != kExitInterrupted || !reported.sayStops) return;
  const RunState& run = TheRunState();
  std::string line = LinePrefix();
  line += run.currentModule;
  line += " [" + std::to_string(run.statementNumber);
  line += kLineWordAndBracket;
  line += " ";
  line += kInterrupted.substr(2);
  HoldNoteForStandardError(line + UnfinishedOutputNote() + "\n");
}

std::string FormatReportHeader(std::string_view module, uint16_t statement, uint16_t error) {
  std::string header = "\r\n";
  header += module;
  header += " [";
  header += std::to_string(statement);
  header += kLineWordAndBracket;
  header += kErrorWord;
  header += std::to_string(error);
  header += "]";
  return header;
}

// For GEOSHIFT and 73 this gives a new line with "中断しました GEOSHIFT[73行] "; the prompt then opens a
// line of its own.
std::string FormatInterruptionText(std::string_view module, uint16_t statement) {
  std::string text(kInterrupted);
  text += " ";
  text += module;
  text += "[";
  text += std::to_string(statement);
  text += kLineWordAndBracket;
  text += " ";
  text += kPressAnyKey;
  return text;
}

void WaitForKeyAfter(ConsoleWindow& console, std::string_view text) {
  // Whatever was printed to the files is in them before the operator is kept waiting.
  FlushOutputChannels();
  console.WriteText(text);
  // Keys typed before the prompt appeared must not answer it.
  console.EmptyKeyQueue();
  bool caretWasVisible = console.ShowCaret(true);
  // EndTheRun does not return, so after a closed window neither the caret nor the final line end
  // is dealt with.
  if (!console.WaitForKey()) EndTheRun(ClosedWindowStatus());
  console.ShowCaret(caretWasVisible);
  // The key is consumed, not left behind as type-ahead.
  console.EmptyKeyQueue();
  console.WriteText("\r\n");
}

void ReportError(uint16_t error, LocationCode location) {
  NoteReportUnderWay();
  FlushOutputChannels();
  const RunState& run = TheRunState();
  std::string header = FormatReportHeader(run.currentModule, run.statementNumber, error);
  WriteErrorRecord(run.currentModule, run.statementNumber, error, location);
  HoldErrorLine(error);
  if (ConsoleWindow* console = CurrentConsole()) {
    console->WriteText(header);
    if (std::optional<std::string> text = ReportText(error, kConsoleErrorTextBuffer)) {
      console->WriteText("\r\n" + *text);
    }
    WaitForKeyAfter(*console, kPressAnyKey);
  } else {
    std::string text = header;
    if (std::optional<std::string> more = ReportText(error, kBoxErrorTextBuffer)) {
      text += "\n" + *more;
    }
    ShowBoxWithoutConsole(BoxCaption(), text);
  }
  EndTheRun(kExitErrorReport);
}

void ShowInterruption() {
  const RunState& run = TheRunState();
  std::string text = FormatInterruptionText(run.currentModule, run.statementNumber);
  if (ConsoleWindow* console = CurrentConsole()) {
    WaitForKeyAfter(*console, text);
  } else {
    // With a console, WaitForKeyAfter does this flush.
    FlushOutputChannels();
    ShowBoxWithoutConsole(BoxCaption(), text);
  }
  EndTheRun(kExitInterrupted);
}

}  // namespace geoshift
