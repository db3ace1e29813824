#include "driver/conversion_driver.h"

#include <array>
#include <iterator>
#include <optional>

#include "console/questions.h"
#include "consolehost/held_notes.h"
#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "conversion/statement_forms.h"
#include "conversion/transform.h"
#include "conversion/written_extent.h"
#include "core/run_state.h"
#include "driver/dialogue_texts.h"
#include "files/attribute_table.h"
#include "files/channels.h"
#include "host/settings_store.h"
#include "objects/ellipse_text.h"
#include "objects/line_point_arc.h"
#include "objects/region_pline.h"
#include "parallel/chunked_conversion.h"
#include "run/error_report.h"
#include "run/run_control.h"

namespace geoshift {

namespace {

constexpr std::string_view kDefaultInputSuffix = ".mif";
constexpr std::string_view kOutputSuffix = "_new.mif";
// The map's attribute table, beside it, and its copy beside the new map.
constexpr std::string_view kTableSuffix = ".mid";
constexpr std::string_view kNewTableSuffix = "_new.mid";
// The check, before the new map is begun, that the attribute table is a file.
constexpr LocationCode kTableIsNoFile = MakeLocation(0xE8, 1);
// Others may read and write the map while it is read, and only read the new one.
constexpr uint16_t kInputSharing = 3;
constexpr uint16_t kOutputSharing = 1;
// Any text but the Data line will do: it only lets the header loop start.
constexpr std::string_view kHeaderLoopStart = "Start";
constexpr std::string_view kDataKeyword = "Data";

std::string inputSuffix(kDefaultInputSuffix);
// The command line's choice of moving every kind; none in the dialogue.
std::optional<bool> moveAllObjectsChoice;

// Only the value 1 asks for it: a setting mistyped leaves the map as it always was.
bool MoveAllObjectsWanted() {
  if (moveAllObjectsChoice) return *moveAllObjectsChoice;
  return ReadSetting(kSettingsFile, kMoveAllObjectsSetting) == "1";
}

static_assert(std::tuple_size_v<ObjectCounts> == 7, "one count per object kind");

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

// A keyword, or a field the cutter gives, without the blank the cutter leaves after it.
constexpr std::string_view KeywordWord(std::string_view keyword) {
  return keyword.ends_with(' ') ? keyword.substr(0, keyword.size() - 1) : keyword;
}

void AskText(std::string_view prompt, TextVariable& answer) {
  BeginQuestion(0, PromptMode::kPromptAndMark, prompt);
  ReadAnswers({{&answer, ValueType::kText}});
}

void AskNumber(std::string_view prompt, double& answer) {
  BeginQuestion(0, PromptMode::kPromptAndMark, prompt);
  ReadAnswers({{&answer, ValueType::kDouble}});
}

// The typed folder and name with a suffix: the map, the new map, their attribute tables.
TextVariable NameWithSuffix(const ConversionState& state, std::string_view suffix) {
  return ConcatTexts(ConcatTexts(state.folderPrefix, state.baseName), suffix);
}

TextVariable InputName(const ConversionState& state) { return NameWithSuffix(state, inputSuffix); }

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
  AskText(kAskFileName, state.baseName);
  NameReportedFile(InputName(state));
  Statement(25);
  AskNumber(kAskOldX, t.oldX);
  Statement(26);
  AskNumber(kAskOldY, t.oldY);
  Statement(27);
  AskNumber(kAskNewX, t.newX);
  Statement(28);
  AskNumber(kAskNewY, t.newY);
  Statement(29);
  ConsoleLine(kRotationNote);
  Statement(30);
  AskNumber(kAskAngle, t.angleDeg);
  Statement(31);
  AskNumber(kAskScaleX, t.scaleX);
  Statement(32);
  AskNumber(kAskScaleY, t.scaleY);
}

// Statements 38 to 43: a scale that is not positive becomes 1 (never a mirror), and the
// sine and cosine are derived once for the run.
void PrepareTransformation(TransformParams& t) {
  Statement(38);
  if (t.scaleX <= 0) t.scaleX = 1;
  Statement(39);
  if (t.scaleY <= 0) t.scaleY = 1;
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

// Statements 56 to 58: the map as channel 1 and its new copy, which must not exist yet,
// as channel 2.
void OpenFiles(const ConversionState& state) {
  Statement(56);
  ConsoleLine(kOpeningFiles);
  Statement(57);
  OpenChannel(InputName(state), ChannelMode::kInput, kInputSharing, kInputChannel);
  RefuseTableThatIsNoFile(state);
  Statement(58);
  NameReportedFile(NameWithSuffix(state, kOutputSuffix));
  OpenChannel(NameWithSuffix(state, kOutputSuffix), ChannelMode::kOutput, kOutputSharing,
              kOutputChannel);
  // From here on a report names the map's line being read or converted.
  NameReportedFile(InputName(state), kInputChannel);
}

// The attribute table beside a map that converted to its end goes with the new map. A
// failure is told on standard error and makes the run end with status 1; the new map
// stays. See docs/behaviour.md, "The .mid beside the new map".
void CarryOverAttributeTable(const ConversionState& state) {
  const TableCopy copy = CopyAttributeTable(NameWithSuffix(state, ""), kTableSuffix,
                                            NameWithSuffix(state, kNewTableSuffix));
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
    keepWrittenExtent = !state.moveAllObjects;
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

// Flattened: the window's line, the cut's preview and the print are small steps of other
// libraries that the link would otherwise leave as calls.
[[gnu::flatten]] bool TryCopyUnchangedLine(ConversionState& state) {
  WindowLine line;
  if (!PeekInputLine(state, line) || line.text.size() > kLongestCutText) return false;
  const CutPreview cut = PreviewCut(line.text);
  if (MayStartAnObject(cut.field)) return false;
  // The cut leaves the module as it found it when it is the program's own.
  if (TheRunState().currentModule != kModuleName) return false;
  StatementStarts(kCopiedLineStarts + cut.statementStarts);
  TakePeekedLine(kInputChannel, line);
  SetStatementNumber(239);
  FileLine(line.text);
  CountUnmovedLine(state.unmoved, line.text);
  SetStatementNumber(243);
  return true;
}

}  // namespace data_loop_detail

namespace {

// Statements 71 to 243: the data section, one line at a time.
void WalkDataSection(ConversionState& state) {
  Statement(71);
  ConsoleLine(kDataStart);
  for (;;) {
    Statement(72);
    AtDataLoopEndTest(state);
    if (InputAtEnd(state)) break;
    if (data_loop_detail::TryCopyUnchangedLine(state)) continue;
    data_loop_detail::ConvertNextDataLine(state);
  }
}

}  // namespace

// See docs/behaviour.md, "A map given with its extension opens as given".
void SetInputSuffix(std::string_view suffix) { inputSuffix.assign(suffix); }

void SetMoveAllObjects(bool moveAll) { moveAllObjectsChoice = moveAll; }

const ObjectCounts& ConvertedObjects() { return TheConversionState().objectCounts; }

std::string_view ObjectKindName(size_t kind) { return KeywordWord(kObjectKinds[kind].keyword); }

void runConversion() {
  ConversionState& state = TheConversionState();
  state.objectCounts = {};
  state.unmoved = {};
  state.declaredBounds = {};
  writtenExtent = {};
  keepWrittenExtent = false;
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
  // Said once the window has closed. See docs/behaviour.md, "Lines copied without moving
  // their coordinates are counted".
  HoldNoteForStandardError(UnmovedLinesNote(state.unmoved, InputName(state)));
  // Said only when the Bounds were left as they were. See docs/behaviour.md, "Coordinates
  // outside the header's Bounds are noted".
  if (!state.moveAllObjects)
    HoldNoteForStandardError(
        OutsideBoundsNote(writtenExtent, state.declaredBounds, InputName(state)));
  Statement(247);
  CarryOverAttributeTable(state);
  EndStatement(0);
}

}  // namespace geoshift
