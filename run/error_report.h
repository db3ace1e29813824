#ifndef GEOSHIFT_RUN_ERROR_REPORT_H_
#define GEOSHIFT_RUN_ERROR_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_window.h"
#include "core/error_numbers.h"

namespace geoshift {

// The error report and the interruption text, each with its key wait, and then the end
// of the run. All texts are code page 932.

// "\r\n任意のキーを押してください": the prompt that ends every report.
inline constexpr std::string_view kPressAnyKey =
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83L\x81[\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2";
// "\r\n中断しました"
inline constexpr std::string_view kInterrupted =
    "\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// The catalogue's buffer sizes: the text shown in the console, and in a box.
inline constexpr size_t kConsoleErrorTextBuffer = 260;
inline constexpr size_t kBoxErrorTextBuffer = 256;

// "\r\n%s [%u行]:エラー[%d]"
std::string FormatReportHeader(std::string_view module, uint16_t statement, uint16_t error);
// "%s %s[%u行] %s" of the interruption, the prompt and all.
std::string FormatInterruptionText(std::string_view module, uint16_t statement);

// Writes the text, waits for a key (or a double click) and consumes it. A window closed
// meanwhile ends the run at once.
void WaitForKeyAfter(ConsoleWindow& console, std::string_view text);

// The file that reports name on standard error from now on, as typed (code page 932), with
// the number of the line being read on lineChannel when that is not 0. Before any file is
// named, the program's own name stands in its place.
void NameReportedFile(std::string_view name, uint16_t lineChannel = 0);
// The file in which a stop leaves the new map, as typed (code page 932), named by the error
// and stop lines on standard error from now on; empty: none (before the new map is begun,
// and once it has its final name).
void NameUnfinishedOutput(std::string_view name);
// Whether a run that stops (interrupted, or its window closed before the end) says so on
// standard error as well, as an error does: for runs with nobody at the console.
void SayStopsOnStandardError(bool say);
// Holds the line that names the reported file for the error, for standard error: the
// file, its line, the report's header and the catalogue's text, in the form compilers use
// ("town.mif:12: GEOSHIFT [88行]:エラー[13] text"). Held lines are written when the run
// ends, after the console is closed, so that they never land inside a window.
void HoldErrorLine(uint16_t error);
// "nomap.mif: エラー[63] ファイルが見つかりません": what a report would say about a file,
// said before anything stops: the file as typed, the error's number and the report's words
// for it (HoldErrorLine's), on one line of code page 932 text.
std::string FormatFileErrorNote(std::string_view file, uint16_t error);
// Starts a run with nothing named.
void ResetReportedFile();
// Holds a stop's own line when the run ends with exitStatus 2 and stops are to be told;
// called by the end of the run.
void HoldStopLine(int exitStatus);

// The report of a raised error (header, record, catalogue text, prompt and key wait) and
// the end of the run; the error's line on standard error as well.
[[noreturn]] void ReportError(uint16_t error, LocationCode location);
// The interruption text with its key wait, and the end of the run.
[[noreturn]] void ShowInterruption();

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_ERROR_REPORT_H_
