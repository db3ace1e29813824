#include "driver/conversion_driver.h"

#include <array>
#include <cerrno>
#include <iterator>
#include <optional>

#include "console/console_window.h"
#include "console/questions.h"
#include "consolehost/held_notes.h"
#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "conversion/statement_forms.h"
#include "conversion/transform.h"
#include "conversion/written_extent.h"
#include "core/run_state.h"
#include "driver/answer_notes.h"
#include "driver/dialogue_texts.h"
#include "files/attribute_table.h"
#include "files/channels.h"
#include "files/extension_spellings.h"
#include "files/host_errors.h"
#include "files/open_checks.h"
#include "host/file_system.h"
#include "host/settings_store.h"
#include "host/unfinished_file.h"
#include "objects/center_label.h"
#include "objects/ellipse_text.h"
#include "objects/line_point_arc.h"
#include "objects/multipoint_collection.h"
#include "objects/rect_roundrect.h"
#include "objects/region_pline.h"
#include "parallel/chunked_conversion.h"
#include "run/error_report.h"
#include "run/run_control.h"

namespace geoshift {

namespace {

constexpr std::string_view kDefaultInputSuffix = ".mif";
// The new map and the attribute table's copy: the name, this, and the extension as found.
constexpr std::string_view kNewMark = "_new";
// The map's attribute table, beside it.
constexpr std::string_view kTableSuffix = ".mid";
// The check, before the new map is begun, that the attribute table is a file.
constexpr LocationCode kTableIsNoFile = MakeLocation(0xE8, 1);
// The check, before the new map is begun, that no new attribute table stands there yet.
constexpr LocationCode kNewTableExists = MakeLocation(0xE8, 2);
// Others may read and write the map while it is read, and only read the new one.
constexpr uint16_t kInputSharing = 3;
constexpr uint16_t kOutputSharing = 1;
// Any text but the Data line will do: it only lets the header loop start.
constexpr std::string_view kHeaderLoopStart = "Start";
constexpr std::string_view kDataKeyword = "Data";

// The map's extension as it is looked for first, and as it was found for this run.
std::string inputSuffix(kDefaultInputSuffix);
std::string mapSuffix(kDefaultInputSuffix);
// The command line's choice of the new map's name (-o); an empty base in the dialogue.
std::string outputBase;
std::string outputSuffix;
bool replaceOutputs = false;
bool newMapOnStandardOutput = false;
// The command line's choice of moving every kind; none in the dialogue.
std::optional<bool> moveAllObjectsChoice;

// The command line's -q: the runs of this process hold none of their notes, only errors.
bool quietNotes = false;

// A note (not an error) for standard error once the window has closed, unless asked for
// none.
// See docs/behaviour.md, "-q leaves only the errors".
void HoldNote(std::string_view cp932) {
  if (!quietNotes) HoldNoteForStandardError(cp932);
}

// Only the value 1 asks for it: a setting mistyped leaves the map as it always was.
bool MoveAllObjectsWanted() {
  if (moveAllObjectsChoice) return *moveAllObjectsChoice;
  return ReadSetting(kSettingsFile, kMoveAllObjectsSetting) == "1";
}

using ObjectHandler = void (*)(ConversionState&);

// The keyword selection of the data loop, tried in this order; the first match wins. The
// keywords carry the blank the field cutter leaves after a field that has more after it;
// "Text" stands alone on its line, so it has none. Letter case does not matter: other
// writers give `REGION` or `pline multiple`.
// See docs/behaviour.md, "Keywords in any letter case".
// A kind may also be written in another form that other writers use: its test is made
// only when the keyword does not match.
using OtherForm = bool (*)(const ConversionState&);
struct ObjectKind {
  uint16_t statement;
  std::string_view keyword;
  ObjectHandler handler;
  OtherForm otherForm = nullptr;
};
// A kind's other form starts with the kind's own word (Pline alone, Text with its string),
// so a line whose first word is no kind's is taken by none (MayStartAnObject).
constexpr ObjectKind kObjectKinds[] = {
    {78, "Region ", convertRegion},
    {97, "Pline ", convertPline, IsPlineWithItsCountBelow},
    {125, "Line ", convertLine},
    {143, "Point ", convertPoint},
    {153, "Arc ", convertArc},
    {177, "Ellipse ", convertEllipse},
    {199, "Text", convertText, IsTextWithItsStringOnTheKeywordLine},
};

static_assert(std::size(kObjectKinds) == kAlwaysMovedKinds, "one count per object kind");

// The kinds moved only when the run moves every kind, tried after the seven. Each is taken
// by the first word of its line, after blanks and tabs, in any letter case: the same test
// by which a line copied unmoved is counted, so that with the option none is. A kind that
// is an object has its count; the others are lines of an object.
// See docs/behaviour.md, "Every kind is moved on request".
struct KindMovedOnRequest {
  uint16_t statement;
  std::string_view word;
  ObjectHandler handler;
  size_t count;  // kObjectKindCounts: none
};
constexpr KindMovedOnRequest kKindsMovedOnRequest[] = {
    {301, "Center", convertCenterLine, kObjectKindCounts},
    {302, "Rect", convertRect, kRectCount},
    {303, "Roundrect", convertRoundrect, kRoundrectCount},
    {304, "Multipoint", convertMultipoint, kMultipointCount},
    {305, "Collection", convertCollection, kCollectionCount},
    {306, "Label", convertLabelLine, kObjectKindCounts},
};
// The object kinds' names, for the counts: the seven's keywords, then these.
constexpr std::string_view kMovedOnRequestObjectNames[] = {"Rect", "Roundrect", "Multipoint",
                                                           "Collection"};
static_assert(kAlwaysMovedKinds + std::size(kMovedOnRequestObjectNames) == kObjectKindCounts);

const KindMovedOnRequest* KindMovedOnRequestOf(std::string_view line) {
  const std::string_view word = FirstWordOf(line);
  for (const KindMovedOnRequest& kind : kKindsMovedOnRequest) {
    if (IsKeywordInAnyCase(word, kind.word)) return &kind;
  }
  return nullptr;
}

// Statements 301 to 306, one test for each kind, up to the one that takes the line.
bool ConvertKindMovedOnRequest(ConversionState& state) {
  const KindMovedOnRequest* taking = KindMovedOnRequestOf(state.lineCopy);
  for (const KindMovedOnRequest& kind : kKindsMovedOnRequest) {
    Statement(kind.statement);
    if (&kind != taking) continue;
    if (kind.count != kObjectKindCounts) ++state.objectCounts[kind.count];
    kind.handler(state);
    return true;
  }
  return false;
}

// A keyword, or a field the cutter gives, without the blank the cutter leaves after it.
constexpr std::string_view KeywordWord(std::string_view keyword) {
  return keyword.ends_with(' ') ? keyword.substr(0, keyword.size() - 1) : keyword;
}

void AskText(std::string_view prompt, TextVariable& answer) {
  BeginQuestion(0, PromptMode::kPromptAndMark, prompt);
  ReadAnswers({{&answer, ValueType::kText}});
}

// The typed folder and name with a suffix: the map, the new map, their attribute tables.
TextVariable NameWithSuffix(const ConversionState& state, std::string_view suffix) {
  return ConcatTexts(ConcatTexts(state.folderPrefix, state.baseName), suffix);
}

TextVariable InputName(const ConversionState& state) { return NameWithSuffix(state, mapSuffix); }
// The map as the notes on standard error name it: after the folder the run entered, if any.
// See docs/behaviour.md, "The command line converts a map of any path length".
std::string NotedName(const ConversionState& state) {
  return ReportedFolder() + std::string(InputName(state));
}
// The new map keeps the map's own spelling of its extension: TOWN.MIF gives TOWN_new.MIF.
// See docs/behaviour.md, "The map's extension in any letter case".
TextVariable OutputName(const ConversionState& state) {
  if (!outputBase.empty()) return outputBase + (outputSuffix.empty() ? mapSuffix : outputSuffix);
  return NameWithSuffix(state, std::string(kNewMark) + mapSuffix);
}

// ".mid" spelled as the new map's extension is: ".MIF" gives ".MID".
std::string TableSpellingOf(std::string_view mapExtension) {
  std::string table(mapExtension);
  table.back() = table.back() == 'F' ? 'D' : 'd';
  return table;
}

// The extension the map's attribute table is found under, in any letter case, and the name
// of its copy, which keeps that spelling as the new map keeps the map's.
// See docs/behaviour.md, "The .mid beside the new map".
std::string TableExtension(const ConversionState& state) {
  return FoundExtension(NameWithSuffix(state, ""), kTableSuffix);
}
TextVariable NewTableName(const ConversionState& state, std::string_view tableExtension) {
  if (!outputBase.empty()) {
    return outputBase +
           (outputSuffix.empty() ? std::string(tableExtension) : TableSpellingOf(outputSuffix));
  }
  return NameWithSuffix(state, std::string(kNewMark) + std::string(tableExtension));
}

// The extension the typed name's map is found under, in any letter case.
// See docs/behaviour.md, "The map's extension in any letter case".
void FindMapExtension(const ConversionState& state) {
  mapSuffix = FoundExtension(NameWithSuffix(state, ""), inputSuffix);
}

// What the open of statement 57 or 58 would report about the typed name's files, said
// before they are opened: the file it would name and the error (0 for none it can tell).
struct FileMistake {
  TextVariable file;
  uint16_t error = 0;
};
FileMistake MistakeInTheFileNames(const ConversionState& state) {
  FileMistake mistake{InputName(state),
                      ErrorTheOpenWouldGive(InputName(state), ChannelMode::kInput)};
  if (mistake.error != 0) return mistake;
  // A table that is no file stops the run at statement 57, before the new map is tried.
  if (!AttributeTableThatIsNoFile(NameWithSuffix(state, ""), kTableSuffix).empty()) return {};
  mistake.file = OutputName(state);
  mistake.error = ErrorTheOpenWouldGive(mistake.file, ChannelMode::kOutput);
  return mistake;
}

// A person at the console can type the name again; a stream of answers cannot, since its
// next line is the next question's.
bool AnswersCanBeTypedAgain() {
  const ConsoleWindow* console = CurrentConsole();
  return console != nullptr && !console->AnswersFromStream();
}

// Statement 24: the file name. At a terminal a map that is not there, or whose new map is
// there already, is said right after the answer, with the number and the words the open's
// report would give ("nomap.mif: エラー[63] ファイルが見つかりません"), and the name is asked
// again after the retry message, as a refused number is; from a stream the open says it
// at statement 57 or 58, after all eight answers, as ever. The open judges the names
// again, since a file may appear or vanish while the other answers are typed.
// See docs/behaviour.md, "A wrong file name is said at the terminal and asked again".
void AskFileName(ConversionState& state) {
  for (;;) {
    AskText(kAskFileName, state.baseName);
    FindMapExtension(state);
    NameReportedFile(InputName(state));
    if (!AnswersCanBeTypedAgain()) return;
    const FileMistake mistake = MistakeInTheFileNames(state);
    if (mistake.error == 0) return;
    ConsoleLine(FormatFileErrorNote(mistake.file, mistake.error));
    SayAnswerRefused();
  }
}

enum class NumberKind { kPlain, kScale };

// A number question. An answer that the run uses otherwise than typed is noted at once,
// so that every way the run ends says it, whatever happens after the answer.
// See docs/behaviour.md, "Answers not used as typed are noted".
void AskNumber(const ConversionState& state, std::string_view prompt, double& answer,
               NumberKind kind = NumberKind::kPlain) {
  BeginQuestion(0, PromptMode::kPromptAndMark, prompt);
  const AnsweredLine answered = ReadAnswers({{&answer, ValueType::kDouble}});
  HoldNote(
      NumberAnswerNote(NotedName(state), {prompt, answered, answer, kind == NumberKind::kScale}));
}

// Statements 16 to 32: the banner, then the file name and the seven numbers.
void HoldDialogue(ConversionState& state) {
  TransformParams& t = state.transform;
  Statement(16);
  ConsoleLine(kBannerTitle);
  Statement(17);
  ConsoleLine(kBannerMifConversion);
  Statement(18);
  ConsoleLine(kBannerRegionPline);
  Statement(19);
  ConsoleLine(kBannerOtherKinds);
  Statement(20);
  ConsoleLine(kBannerLatLong);
  Statement(23);
  state.folderPrefix.clear();
  Statement(24);
  AskFileName(state);
  Statement(25);
  AskNumber(state, kAskOldX, t.oldX);
  Statement(26);
  AskNumber(state, kAskOldY, t.oldY);
  Statement(27);
  AskNumber(state, kAskNewX, t.newX);
  Statement(28);
  AskNumber(state, kAskNewY, t.newY);
  Statement(29);
  ConsoleLine(kRotationNote);
  Statement(30);
  AskNumber(state, kAskAngle, t.angleDeg);
  Statement(31);
  AskNumber(state, kAskScaleX, t.scaleX, NumberKind::kScale);
  Statement(32);
  AskNumber(state, kAskScaleY, t.scaleY, NumberKind::kScale);
}

// Statements 38 to 43: a scale that is not positive becomes 1 (never a mirror), and the
// sine and cosine are derived once for the run.
void PrepareTransformation(TransformParams& t) {
  Statement(38);
  if (ScaleReplacedByOne(t.scaleX)) t.scaleX = 1;
  Statement(39);
  if (ScaleReplacedByOne(t.scaleY)) t.scaleY = 1;
  Statement(42);
  t.sinA = SineOfAngle(t.angleDeg);
  Statement(43);
  t.cosA = CosineOfAngle(t.angleDeg);
  // The record is complete: a pure shift maps each point by its final sum alone.
  t.pureShift = IsPureShift(t);
}

// An attribute table that is no regular file (a link to /dev/zero, a named pipe, a
// folder) could never be carried over whole: the run stops with error 55 before the new
// map is begun, the report naming the table.
// See docs/behaviour.md, "A .mid that is no regular file is refused".
void RefuseTableThatIsNoFile(const ConversionState& state) {
  const std::string table = AttributeTableThatIsNoFile(NameWithSuffix(state, ""), kTableSuffix);
  if (table.empty()) return;
  NameReportedFile(table);
  RaiseError(kBadFileName, kTableIsNoFile);
}

// A new attribute table that stands where the copy of the map's table would go is refused
// as an existing new map is, with error 64 (the host's EEXIST recorded), before the new map
// is begun: kept, it would stand beside a new map it does not belong to. An existing new map
// is refused first, by its own open, as ever.
// See docs/behaviour.md, "An existing new table is refused at the start".
// Whether a finished file may not take the typed name (FinalNameIsFree).
bool FinalNameRefused(std::string_view typedName) {
  std::string path;
  return HostPathOfTypedName(typedName, path) == 0 && FinalNameIsFree(path) != 0;
}

// With --force a new table is replaced, unless it is the map's own table (or a folder), refused
// so before the new map is begun.
// See docs/behaviour.md, "An output is replaced only on request".
void RefuseExistingNewTable(const ConversionState& state) {
  const TextVariable newTable = NewTableName(state, TableExtension(state));
  if (replaceOutputs) {
    if (!FinalNameRefused(newTable) || FinalNameRefused(OutputName(state))) return;
  } else if (NameIsTaken(OutputName(state)) || !NameIsTaken(newTable)) {
    return;
  }
  NameReportedFile(newTable);
  RaiseHostError(EEXIST, HostOperation::kOpen, kNewTableExists);
}

// With --force nothing finished may replace the map or its table, whatever name the output
// reaches them by: the open of the new map refuses them as an existing file (error 64).
// See docs/behaviour.md, "An output is replaced only on request".
void KeepMapFromReplacing(const ConversionState& state) {
  if (!replaceOutputs) return;
  std::string path;
  if (HostPathOfTypedName(InputName(state), path) == 0) KeepFromReplacing(path);
  const std::string table = NameWithSuffix(state, TableExtension(state));
  if (HostPathOfTypedName(table, path) == 0) KeepFromReplacing(path);
}

// Statements 56 to 58: the map as channel 1 and its new copy, which must not exist yet,
// as channel 2. The new map is written under its working name until it is complete: a stop
// leaves it there, and the lines on standard error say so.
void OpenFiles(const ConversionState& state) {
  Statement(56);
  ConsoleLine(kOpeningFiles);
  Statement(57);
  OpenChannel(InputName(state), ChannelMode::kInput, kInputSharing, kInputChannel);
  RefuseTableThatIsNoFile(state);
  KeepMapFromReplacing(state);
  Statement(58);
  const TextVariable newMap = OutputName(state);
  NameReportedFile(newMap);
  RefuseExistingNewTable(state);
  OpenChannel(newMap, ChannelMode::kOutput, kOutputSharing, kOutputChannel);
  if (!newMapOnStandardOutput) NameUnfinishedOutput(ConcatTexts(newMap, kUnfinishedSuffix));
  // From here on a report names the map's line being read or converted.
  NameReportedFile(InputName(state), kInputChannel);
}

// The attribute table beside a map that converted to its end goes with the new map. A
// failure is told on standard error and makes the run end with status 1; the new map
// stays. The copy keeps the table's own spelling of its extension, as the new map keeps
// the map's: TOWN.MID gives TOWN_new.MID.
// See docs/behaviour.md, "The .mid beside the new map".
void CarryOverAttributeTable(const ConversionState& state) {
  const std::string tableSuffix = TableExtension(state);
  const TableCopy copy =
      CopyAttributeTable(NameWithSuffix(state, ""), tableSuffix, NewTableName(state, tableSuffix));
  if (copy.error == 0) return;
  NameReportedFile(copy.failedName);
  HoldErrorLine(copy.error);
  NoteFailureBeforeEnd();
}

// A CoordSys line's Bounds: the first the header declares is kept for the note on
// coordinates written outside it; with every kind moved, statement 64 moves them with the
// map, the line's other bytes as they were.
// See docs/behaviour.md, "The Bounds hold the moved map".
void TakeHeaderBounds(ConversionState& state) {
  const std::optional<BoundsClause> clause = FindBoundsClause(state.lineText);
  if (!clause) return;
  if (!state.declaredBounds.declared) {
    state.declaredBounds = DeclaredBoundsOf(state.lineText, *clause);
    keepWrittenExtent = !state.moveAllObjects || keepBothExtents;
  }
  if (!state.moveAllObjects) return;
  Statement(64);
  state.lineText = WithBoundsOf(state.lineText, *clause, MovedBoxOf(*clause, state.transform));
}

// Statements 60 to 69: every line up to and including the Data line is copied; the empty
// line that usually follows it is the data loop's to copy. The loop has no end-of-file
// test: a header without a Data line reads past the end.
// See docs/behaviour.md, "The header ends at Data".
void CopyHeader(ConversionState& state) {
  Statement(60);
  ConsoleLine(kHeaderStart);
  Statement(61);
  state.lineText = kHeaderLoopStart;
  for (;;) {
    Statement(62);
    if (IsLoneKeywordInAnyCase(state.lineText, kDataKeyword)) break;
    Statement(63);
    ReadInputLine(state, state.lineText);
    TakeHeaderBounds(state);
    Statement(67);
    FileLine(state.lineText);
    Statement(69);
  }
}

// Statements 77 to 240: the handler of the line's keyword, or the line copied unchanged.
void ConvertDataLine(ConversionState& state) {
  Statement(77);
  bool handled = false;
  for (const ObjectKind& kind : kObjectKinds) {
    Statement(kind.statement);
    if (IsKeywordInAnyCase(state.keyword, kind.keyword) ||
        (kind.otherForm != nullptr && kind.otherForm(state))) {
      ++state.objectCounts[static_cast<size_t>(&kind - kObjectKinds)];
      kind.handler(state);
      handled = true;
      break;
    }
  }
  if (!handled && state.moveAllObjects) handled = ConvertKindMovedOnRequest(state);
  if (!handled) {
    Statement(238);
    Statement(239);
    FileLine(state.lineCopy);
    CountUnmovedLine(state.unmoved, state.lineCopy);
  }
  Statement(240);
}

}  // namespace

namespace data_loop_detail {

void ConvertNextDataLine(ConversionState& state) {
  Statement(73);
  ReadInputLine(state, state.lineText);
  Statement(74);
  state.lineCopy = state.lineText;
  Statement(75);
  state.keyword = DATA_KIRIDASHI(state.lineText);
  ConvertDataLine(state);
  Statement(243);
}

// The kinds' words, for the test every copied line makes.
constexpr auto kObjectWords = [] {
  std::array<std::string_view, std::size(kObjectKinds)> words;
  for (size_t kind = 0; kind < words.size(); ++kind) {
    words[kind] = KeywordWord(kObjectKinds[kind].keyword);
  }
  return words;
}();

bool MayStartAnObject(std::string_view field) {
  const std::string_view word = KeywordWord(field);
  for (const std::string_view kindWord : kObjectWords) {
    if (IsKeywordInAnyCase(word, kindWord)) return true;
  }
  return false;
}

// The statements a copied line starts besides its cut's: 73 to 75, 77, one per kind
// tried, and 238 to 240 and 243.
constexpr int kCopiedLineStarts = 3 + 1 + static_cast<int>(std::size(kObjectKinds)) + 4;
// And when the run moves every kind, one more for each of those kinds tried.
constexpr int kMovedOnRequestTests = static_cast<int>(std::size(kKindsMovedOnRequest));

// Flattened: the window's line, the cut's preview and the print are small steps of other
// libraries that the link would otherwise leave as calls. One copy for each setting of
// moving every kind, so that a run without it takes the line by the same steps as ever.
template <bool kMoveAllObjects>
[[gnu::flatten]] bool TryCopyUnchangedLineOf(ConversionState& state) {
  WindowLine line;
  if (!PeekInputLine(state, line) || line.text.size() > kLongestCutText) return false;
  const CutPreview cut = PreviewCut(line.text);
  if (MayStartAnObject(cut.field)) return false;
  if (kMoveAllObjects && KindMovedOnRequestOf(line.text) != nullptr) return false;
  // The cut leaves the module as it found it when it is the program's own.
  if (TheRunState().currentModule != kModuleName) return false;
  StatementStarts(kCopiedLineStarts + (kMoveAllObjects ? kMovedOnRequestTests : 0) +
                  cut.statementStarts);
  TakePeekedLine(kInputChannel, line);
  SetStatementNumber(239);
  FileLine(line.text);
  CountUnmovedLine(state.unmoved, line.text);
  SetStatementNumber(243);
  return true;
}

bool TryCopyUnchangedLine(ConversionState& state) {
  return state.moveAllObjects ? TryCopyUnchangedLineOf<true>(state)
                              : TryCopyUnchangedLineOf<false>(state);
}

}  // namespace data_loop_detail

namespace {

// The data loop for the run's setting of moving every kind, chosen once for the map.
template <bool kMoveAllObjects>
void WalkDataLines(ConversionState& state) {
  for (;;) {
    Statement(72);
    AtDataLoopEndTest(state);
    if (InputAtEnd(state)) break;
    if (data_loop_detail::TryCopyUnchangedLineOf<kMoveAllObjects>(state)) continue;
    data_loop_detail::ConvertNextDataLine(state);
  }
}

// Statements 71 to 243: the data section, one line at a time.
void WalkDataSection(ConversionState& state) {
  Statement(71);
  ConsoleLine(kDataStart);
  for (;;) {
    try {
      if (state.moveAllObjects) return WalkDataLines<true>(state);
      return WalkDataLines<false>(state);
    } catch (const LeaveObjectForNextChunk&) {
      // A chunk process leaves an object whose list runs on past its chunk: the loop goes
      // on at its end test.
    }
  }
}

}  // namespace

// See docs/behaviour.md, "A map given with its extension opens as given".
void SetInputSuffix(std::string_view suffix) { inputSuffix.assign(suffix); }

std::string_view MapExtension() { return mapSuffix; }

void SetMoveAllObjects(bool moveAll) { moveAllObjectsChoice = moveAll; }

void SetQuietNotes(bool quiet) { quietNotes = quiet; }

void SetKeepExtents(bool keep) { keepBothExtents = keep; }

RunSummary LastRunSummary() {
  const ConversionState& state = TheConversionState();
  return {
      .objects = state.objectCounts,
      .unmoved = state.unmoved,
      .bounds = state.declaredBounds,
      .boundsRewritten = state.declaredBounds.declared && state.moveAllObjects,
      .outsideBounds = !state.moveAllObjects && LiesOutside(writtenExtent, state.declaredBounds),
      .read = readExtent,
      .written = writtenExtent};
}

void SetOutputName(std::string_view base, std::string_view suffix) {
  outputBase.assign(base);
  outputSuffix.assign(suffix);
}

void SetNewMapOnStandardOutput(bool onStandardOutput) { newMapOnStandardOutput = onStandardOutput; }

std::string NewMapName() { return OutputName(TheConversionState()); }

void SetReplaceOutputs(bool replace) {
  replaceOutputs = replace;
  ReplaceAtFinalNames(replace);
}

const ObjectCounts& ConvertedObjects() { return TheConversionState().objectCounts; }

std::string_view ObjectKindName(size_t kind) {
  if (kind < kAlwaysMovedKinds) return KeywordWord(kObjectKinds[kind].keyword);
  return kMovedOnRequestObjectNames[kind - kAlwaysMovedKinds];
}

void runConversion() {
  ConversionState& state = TheConversionState();
  state.objectCounts = {};
  state.unmoved = {};
  state.declaredBounds = {};
  writtenExtent = {};
  readExtent = {};
  keepWrittenExtent = keepBothExtents;
  state.moveAllObjects = MoveAllObjectsWanted();
  PrepareChunkedConversion();
  SetMainModule(kModuleName);
  SetCurrentModule(kModuleName);
  HoldDialogue(state);
  PrepareTransformation(state.transform);
  OpenFiles(state);
  CopyHeader(state);
  WalkDataSection(state);
  Statement(246);
  CloseChannels();
  NameUnfinishedOutput("");  // closed whole: the new map has its final name
  // Said once the window has closed. See docs/behaviour.md, "Lines copied without moving
  // their coordinates are counted".
  HoldNote(UnmovedLinesNote(state.unmoved, NotedName(state)));
  // Said only when the Bounds were left as they were. See docs/behaviour.md, "Coordinates
  // outside the header's Bounds are noted".
  if (!state.moveAllObjects)
    HoldNote(OutsideBoundsNote(writtenExtent, state.declaredBounds, NotedName(state)));
  Statement(247);
  CarryOverAttributeTable(state);
  EndStatement(0);
}

}  // namespace geoshift
