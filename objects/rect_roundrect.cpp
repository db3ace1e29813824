#include "objects/rect_roundrect.h"

#include <algorithm>

#include "conversion/statement_forms.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "numeric/picture_format.h"
#include "objects/upright_box.h"

namespace geoshift {

namespace {

constexpr std::string_view kRectKeyword = "Rect ";
constexpr std::string_view kRoundrectKeyword = "Roundrect ";

// Statement numbers of their own, above those of the driver, the handlers and the cut.
// See docs/behaviour.md, "Rect and Roundrect are moved on request".
constexpr uint16_t kRectShown = 310;
constexpr uint16_t kRectWordsWritten = 311;
constexpr UprightBoxStatements kRectBox{
    {312, 313, 314, 315}, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327};
constexpr uint16_t kRoundrectShown = 330;
constexpr uint16_t kRoundrectWordsWritten = 331;
constexpr UprightBoxStatements kRoundrectBox{
    {332, 333, 334, 335}, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347};
constexpr uint16_t kRoundingRead = 348;
constexpr uint16_t kRoundingStretched = 349;
constexpr uint16_t kRoundingWritten = 350;

// The box's steps after its keyword line was shown and written as it was up to its numbers.
void StartBox(ConversionState& state, std::string_view keyword, uint16_t shown,
              uint16_t wordsWritten) {
  NoteKeywordCut(state);
  Statement(shown);
  ConsoleText(keyword);
  Statement(wordsWritten);
  FileText(CutOffPart(state));
}

}  // namespace

void convertRect(ConversionState& state) {
  StartBox(state, kRectKeyword, kRectShown, kRectWordsWritten);
  MoveUprightBox(state, kRectBox, ItemEnding::kEndLine);
}

void convertRoundrect(ConversionState& state) {
  const TransformParams& t = state.transform;
  StartBox(state, kRoundrectKeyword, kRoundrectShown, kRoundrectWordsWritten);
  MoveUprightBox(state, kRoundrectBox, ItemEnding::kStayOnLine);
  Statement(kRoundingRead);
  // A keyword line that ends after the box has the rounding alone on the next line.
  if (state.lastFieldTaken) ReadInputLine(state, state.lineText);
  state.a = StoreDouble(NextFieldValue(state));
  // One rounding serves both axes: stretched by the smaller factor, a rounding that fitted
  // the box still fits the stretched one along both sides.
  Statement(kRoundingStretched);
  state.a = StoreDouble(static_cast<long double>(state.a) * std::min(t.scaleX, t.scaleY));
  Statement(kRoundingWritten);
  PictureSingle(kCoordPicture, state.a, ItemEnding::kEndLine);
}

}  // namespace geoshift
