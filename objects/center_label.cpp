#include "objects/center_label.h"

#include "conversion/statement_forms.h"
#include "core/run_state.h"
#include "conversion/point_line.h"

namespace geoshift {

namespace {

// Statement numbers of their own, above those of the driver, the handlers and the cut.
// See docs/behaviour.md, "A Center line is moved on request".
constexpr uint16_t kCenterWordsWritten = 400;
constexpr PointLineStatements kCenterPoint{kCenterWordsWritten, 401, 402, 403, 404, 405, 406};
// See docs/behaviour.md, "A text's label line is moved on request".
constexpr uint16_t kLabelLineWordPassed = 410;
constexpr uint16_t kLabelKindWordPassed = 411;
constexpr uint16_t kLabelWordsWritten = 412;
constexpr PointLineStatements kLabelPoint{kLabelWordsWritten, 413, 414, 415, 416, 417, 418};

}  // namespace

void convertCenterLine(ConversionState& state) {
  NoteKeywordCut(state);
  Statement(kCenterWordsWritten);
  FileText(CutOffPart(state));
  ConvertPointOfLine(state, kCenterPoint);
}

void convertLabelLine(ConversionState& state) {
  NoteKeywordCut(state);
  Statement(kLabelLineWordPassed);
  SkipNextField(state);
  Statement(kLabelKindWordPassed);
  SkipNextField(state);
  Statement(kLabelWordsWritten);
  FileText(CutOffPart(state));
  ConvertPointOfLine(state, kLabelPoint);
}

}  // namespace geoshift
