/*
 * Turns a finished control point fit into text: lines for a person, one JSON object, and a note on
 * numbers that could not be typed exactly. Both reports take their options from FitOptions, so
 * they show the same ones, and both list the residuals in the order the fit holds them. The seven
 * answers share one order, so an index into them also serves for kAnswerNames. Neither report
 * looks at fit.problem: call them after a fit that succeeded, since they index the residuals
 * without a check.
 */
#include "cli/fit_report.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/json_text.h"

namespace geoshift {

namespace {

// The answers' names, in the dialogue's order.
constexpr std::array<std::string_view, 7> kAnswerNames = {"old X", "old Y",   "new X",  "new Y",
                                                          "angle", "scale X", "scale Y"};

std::string_view ModelName(FitModel model) {
  return model == FitModel::kSimilarity ? "similarity" : "full";
}

std::string_view ModelWords(FitModel model) {
  return model == FitModel::kSimilarity ? "the similarity: one scale" : "the full form: two scales";
}

// A small number for a person: three significant digits.
std::string Rounded(double value) {
  // The longest result, such as -1.23e-308, fits the buffer with room to spare; 0.17677 gives
  // 0.177.
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// Rows of cells, each column right-aligned to its widest cell, two blanks apart.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  // Two passes, as the widths must be known for the whole table before the first row is padded.
  // Rows may differ in length: a shorter one leaves the later widths alone.
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    text += "  ";
    for (size_t i = 0; i < row.size(); ++i) {
      // No width is below the size of a cell in its column, so the unsigned subtraction cannot
      // wrap. Under the heading "line" (4), the cell "1" gets 4 - 1 + 2 = 5 blanks after the row's
      // own two.
      text += std::string(widths[i] - row[i].size() + 2, ' ') + row[i];
    }
    text += "\n";
  }
  return text;
}

std::string JsonPair(double x, double y) { return "[" + JsonNumber(x) + "," + JsonNumber(y) + "]"; }

std::string Joined(const std::vector<std::string>& items, std::string_view between) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : std::string(between)) + items[i];
  return text;
}

}  // namespace

std::vector<std::string> FitOptions(const SevenAnswers& a) {
  // The scales are compared as typed text, not as numbers: "2" and "2.0" would stay two values,
  // which still mean the same scales.
  const std::string scale = a[5].text == a[6].text ? a[5].text : a[5].text + "," + a[6].text;
  return {"--from=" + a[0].text + "," + a[1].text, "--to=" + a[2].text + "," + a[3].text,
          "--angle=" + a[4].text, "--scale=" + scale};
}

std::string FitReportText(const ControlPointFit& fit, std::string_view name) {
  const Residuals& r = fit.residuals;
  std::string text = "Fitted to " + std::to_string(r.points.size()) + " control points of " +
                     std::string(name) + " (" + std::string(ModelWords(fit.model)) + "):\n";
  for (size_t i = 0; i < kAnswerNames.size(); ++i) {
    const std::string label(kAnswerNames[i]);
    // The longest label, "scale X", has 7 characters and gets two blanks; "angle" gets four. A
    // name longer than 9 would wrap the unsigned count, so the width must grow with the names.
    text += "  " + label + std::string(9 - label.size(), ' ') + fit.answers[i].text + "\n";
  }
  text += "Options: " + Joined(FitOptions(fit.answers), " ") + "\n";
  text += "Residuals (the target less where the conversion puts the point):\n";
  std::vector<std::vector<std::string>> rows = {
      {"line", "x", "y", "x'", "y'", "dx", "dy", "distance"}};
  for (const FittedPoint& p : r.points) {
    // The coordinates keep their full digits; only the three residual figures are rounded.
    rows.push_back({std::to_string(p.point.line), JsonNumber(p.point.x), JsonNumber(p.point.y),
                    JsonNumber(p.point.targetX), JsonNumber(p.point.targetY), Rounded(p.dx),
                    Rounded(p.dy), Rounded(p.length)});
  }
  text += Table(rows);
  // r.largest is an index into r.points, so there must be at least one point.
  const FittedPoint& largest = r.points[r.largest];
  text += "RMS " + Rounded(r.rms) + ", largest " + Rounded(largest.length) + " at line " +
          std::to_string(largest.point.line) + " (" + JsonNumber(largest.point.x) + " " +
          JsonNumber(largest.point.y) + ")\n";
  return text;
}

std::string FitReportJson(const ControlPointFit& fit, std::string_view name) {
  const Residuals& r = fit.residuals;
  const SevenNumbers& n = fit.typed;
  std::vector<std::string> answers, options, residuals;
  for (const TypedNumber& answer : fit.answers) answers.push_back(JsonString(answer.text));
  for (const std::string& option : FitOptions(fit.answers)) options.push_back(JsonString(option));
  for (const FittedPoint& p : r.points) {
    residuals.push_back(
        "{\"line\":" + std::to_string(p.point.line) + ",\"old\":" + JsonPair(p.point.x, p.point.y) +
        ",\"target\":" + JsonPair(p.point.targetX, p.point.targetY) +
        ",\"fitted\":" + JsonPair(p.fittedX, p.fittedY) + ",\"residual\":" + JsonPair(p.dx, p.dy) +
        ",\"distance\":" + JsonNumber(p.length) + "}");
  }
  const FittedPoint& largest = r.points[r.largest];
  // The model's name is a fixed word and needs no escaping, whereas the file's name goes through
  // JsonString. The transformation holds the typed numbers, not the fitted ones.
  return "{\"control_points\":" + JsonString(name) + ",\"model\":\"" +
         std::string(ModelName(fit.model)) + "\",\"count\":" + std::to_string(r.points.size()) +
         ",\"answers\":[" + Joined(answers, ",") +
         "],\"transformation\":{\"from\":" + JsonPair(n.oldX, n.oldY) +
         ",\"to\":" + JsonPair(n.newX, n.newY) + ",\"angle\":" + JsonNumber(n.angleDeg) +
         ",\"scale\":" + JsonPair(n.scaleX, n.scaleY) + "},\"options\":[" + Joined(options, ",") +
         "],\"residuals\":[" + Joined(residuals, ",") + "],\"rms\":" + JsonNumber(r.rms) +
         ",\"largest\":{\"line\":" + std::to_string(largest.point.line) +
         ",\"old\":" + JsonPair(largest.point.x, largest.point.y) +
         ",\"distance\":" + JsonNumber(largest.length) + "}}\n";
}

// See docs/behaviour.md, "The fitted numbers are typed in their shortest form".
std::string InexactAnswersNote(const ControlPointFit& fit, std::string_view name) {
  // This order must match kAnswerNames and fit.answers, because one index reads all three below.
  const std::array<double, 7> fitted = {fit.fitted.oldX,  fit.fitted.oldY,     fit.fitted.newX,
                                        fit.fitted.newY,  fit.fitted.angleDeg, fit.fitted.scaleX,
                                        fit.fitted.scaleY};
  std::string note;
  for (size_t i = 0; i < fit.answers.size(); ++i) {
    if (fit.answers[i].exact) continue;
    note += std::string(name) + ": no answer the dialogue reads gives the fitted " +
            std::string(kAnswerNames[i]) + " " + JsonNumber(fitted[i]) +
            " exactly: " + fit.answers[i].text + " gives the nearest, " +
            JsonNumber(fit.answers[i].value) + "\n";
  }
  return note;
}

}  // namespace geoshift
