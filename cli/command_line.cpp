#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/fit_report.h"
#include "cli/map_summary.h"
#include "cli/options.h"
#include "cli/output_paths.h"
#include "cli/progress_line.h"
#include "cli/worker_host.h"
#include "console/console_window.h"
#include "consolehost/console_host.h"
#include "drawing/move_picture.h"
#include "drawing/picture_file.h"
#include "drawing/ranged_shapes.h"
#include "driver/conversion_driver.h"
#include "files/channels.h"
#include "files/extension_spellings.h"
#include "fit/control_point_fit.h"
#include "host/charset.h"
#include "host/clock.h"
#include "host/console_signals.h"
#include "host/file_system.h"
#include "host/filter_staging.h"
#include "host/process_pool.h"
#include "host/shared_memory.h"
#include "host/signal_ending.h"
#include "host/standard_streams.h"
#include "host/unfinished_file.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunked_conversion.h"
#include "run/error_report.h"
#include "run/run_control.h"
#include "text/escaped_names.h"

namespace geoshift {

namespace {

// The project's one version and its copyright line, given by the build, as GNU tools print
// them for --version.
// See docs/behaviour.md, "One version everywhere".
constexpr std::string_view kVersion = "geoshift " GEOSHIFT_VERSION "\n" GEOSHIFT_COPYRIGHT "\n";

// The file the map on standard input is kept in, in its private folder.
constexpr std::string_view kStandardInputMap = "-.mif";
// The progress line waits this long, so that a short batch shows none.
constexpr int64_t kProgressDelayNanoseconds = 1'000'000'000;

// The help, in code page 932 (the report's words 行 and エラー are the program's own).
constexpr std::string_view kHelp =
    "Usage: geoshift [OPTION]... MAP[.mif]...\n"
    "  or:  geoshift [OPTION]... - < MAP.mif > NEW.mif\n"
    "  or:  geoshift --fit=FILE [OPTION]... [MAP[.mif]...]\n"
    "  or:  geoshift\n"
    "Shift the coordinates of MapInfo MIF maps: each MAP.mif is converted to\n"
    "MAP_new.mif beside it (never over an existing file) and MAP.mid is copied to\n"
    "MAP_new.mid, exactly as the dialogue does it, unless -o or --force says\n"
    "otherwise. Started with no arguments, geoshift holds its dialogue.\n"
    "\n"
    "The transformation (each number whole, in a form the dialogue reads: 12.5, -3,\n"
    "1.5E3, 1D-3, &H1F, &O17; anything else is refused):\n"
    "      --from=X,Y        the old reference point, moved onto the new one\n"
    "                        (default 0,0)\n"
    "      --to=X,Y          the new reference point (default 0,0)\n"
    "      --angle=DEGREES   turn the map counter-clockwise about it (default 0)\n"
    "      --scale=S         scale both axes by S, above 0 (default 1; no mirror)\n"
    "      --scale=SX,SY     scale the X axis by SX and the Y axis by SY\n"
    "\n"
    "The transformation fitted to control points (instead of the four options\n"
    "above):\n"
    "      --fit=FILE        find the seven numbers by least squares from the\n"
    "                        control points in FILE, one a line: x y x' y' (blanks,\n"
    "                        tabs or a comma between; # starts a comment; a header\n"
    "                        line of words is passed over); write them, the options\n"
    "                        that give them and each point's residual, then convert\n"
    "                        the MAPs, if any, with them as typed\n"
    "      --fit-model=similarity  fit one scale for both axes (2 points or more)\n"
    "      --fit-model=full  fit a scale for each axis (3 points or more; the\n"
    "                        default)\n"
    "\n"
    "The output:\n"
    "  -o, --output=FILE     write the one MAP's new map to FILE (FILE.mif when FILE\n"
    "                        has no .mif), its .mid to FILE's name with .mid\n"
    "  -o, --output=DIR      write each MAP's new map into the existing folder DIR\n"
    "                        under the map's own name, DIR/MAP.mif and DIR/MAP.mid;\n"
    "                        two MAPs of one name (a/TOWN, b/TOWN.MIF) are a usage\n"
    "                        error\n"
    "      --svg=FILE        also draw the one MAP's move as an SVG picture in FILE:\n"
    "                        the map before (grey) and after (in colour) to one\n"
    "                        scale with axes in its units, the lines copied unmoved\n"
    "                        marked; written only when the map converted, never over\n"
    "                        an existing file (see --force)\n"
    "  -                     as the MAP (alone, without -o): read the map from\n"
    "                        standard input and write the new map to standard output\n"
    "                        (no .mid)\n"
    "      --force           replace an existing new map, .mid or picture, once the\n"
    "                        new one is complete (a link there is replaced, never\n"
    "                        followed); the map itself and its .mid are never\n"
    "                        replaced\n"
    "\n"
    "The objects moved:\n"
    "      --all-objects     also move Center lines, Rect, RoundRect, Multipoint and\n"
    "                        Collection objects and a text's label line (without it\n"
    "                        they are copied unmoved, and counted at the end)\n"
    "\n"
    "Running:\n"
    "  -j, --jobs=N          convert up to N maps at a time (default: the\n"
    "                        processors)\n"
    "  -v, --verbose         one line per converted map on standard output\n"
    "  -q, --quiet           only errors on standard error (no notes, no progress\n"
    "                        line)\n"
    "      --json            one JSON object per map, one a line, on standard output\n"
    "                        (name, output, status, objects and unmoved lines by\n"
    "                        kind, extent before and after, the Bounds check,\n"
    "                        seconds), and with --fit one for the fit before them\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "Short options may be grouped: -vj2 is -v -j 2.\n"
    "\n"
    "Every failure is one line on standard error:\n"
    "  MAP.mif:LINE: GEOSHIFT [N\x8d\x73]:\x83\x47\x83\x89\x81\x5b[E] text\n"
    "\n"
    "Exit status:\n"
    "  0   every map was converted\n"
    "  1   a map failed (the others were still converted), or --fit found no fit\n"
    "      (nothing was converted)\n"
    "  2   a map was stopped by a signal sent to its own process alone\n"
    "  128+N  stopped by signal N (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP): geoshift\n"
    "      ends by it once each new map is complete or as a stopped run leaves it\n"
    "  64  the command line is wrong (nothing was converted)\n"
    "\n"
    "See geoshift(1).\n";

// Program text in the locale's character set where it can hold it, else as it is.
std::string Shown(std::string_view cp932) {
  return Cp932ToLocale(cp932).value_or(std::string(cp932));
}

// A line of the command line's own for standard error. Its names are the arguments as
// given, escaped in the locale's character set when that is UTF-8 and read as code page 932
// in any other, as the dialogue reads them: there each character the locale's codeset
// cannot hold becomes '?'.
// See docs/behaviour.md, "Standard error is in the locale's character set".
std::string ErrorLine(std::string_view line) {
  return LocaleIsUtf8() ? std::string(line) : Cp932ToLocaleReadable(line);
}

// The answers of one map's dialogue, one line each, as its keys arrive on a stream.
std::string AnswerLines(const MapArgument& map, const CommandLine& line, bool utf8) {
  // The name goes first, then the numbers in the order of line.answers: town with the defaults
  // gives town, 0, 0, 0, 0, 0, 1, 1, each ended by a newline.
  std::string answers = map.typedName + "\n";
  for (const std::string& answer : line.answers) answers += answer + "\n";
  if (!utf8) return answers;
  // typedName and the answers are in code page 932, so for a UTF-8 host they are turned back.
  return Cp932ToUtf8(answers).value_or(answers);
}

// The new map's name as the command line gave its map: a map of a long path is converted
// from inside its folder, whose name its new map's then lacks, unless -o named it from the
// root.
std::string NewMapAsGiven(const MapArgument& map) {
  const std::string newMap = NewMapName();
  return newMap.starts_with('/') ? newMap : map.folder + newMap;
}

// "town.mif -> town_new.mif: Region 1, Pline 2, ...", with the extension the map was found
// under: the seven kinds every run moves, and with --all-objects the kinds it moves besides.
std::string VerboseLine(const MapArgument& map, bool allObjects) {
  const std::string extension(MapExtension());
  std::string line = map.standardInput ? std::string("- -> -:")
                                       : Shown(map.folder + map.base + extension) + " -> " +
                                             Shown(NewMapAsGiven(map)) + ":";
  const ObjectCounts& counts = ConvertedObjects();
  const size_t kinds = allObjects ? counts.size() : kAlwaysMovedKinds;
  for (size_t kind = 0; kind < kinds; ++kind) {
    line += (kind == 0 ? " " : ", ") + std::string(ObjectKindName(kind)) + " " +
            std::to_string(counts[kind]);
  }
  return line + "\n";
}

// A name of the program's (code page 932) for a JSON line: UTF-8, which JSON is written in,
// where it is text; else its bytes, which JsonString writes as escapes.
std::string JsonName(std::string_view cp932) {
  return Cp932ToUtf8(cp932).value_or(std::string(cp932));
}

// The --json line of a map whose own process said nothing (refused, not started, stopped by
// a signal): its name as given and its status.
// See docs/behaviour.md, "A machine-readable line per map".
std::string UnreportedMapLine(const MapArgument& map, int status) {
  MapSummary summary;
  summary.map = map.given;
  summary.status = status;
  return MapSummaryLine(summary);
}

// The --json line of a map its process converted or stopped, with what the run did. The
// new map of the map on standard input is standard output, "-" as --verbose names it, never
// the file in the private folder that nobody sees.
// See docs/behaviour.md, "A machine-readable line per map".
std::string ReportedMapLine(const MapArgument& map, int status, int64_t nanoseconds) {
  const std::string extension(MapExtension());
  return MapSummaryLine({.map = JsonName(map.folder + map.base + extension),
                         .output = map.standardInput ? "-" : JsonName(NewMapAsGiven(map)),
                         .status = status,
                         .seconds = static_cast<double>(nanoseconds) / 1e9,
                         .run = LastRunSummary()});
}

// The new map's name that -o chose for the map, given to the driver; false after the line
// that says why the map cannot be written there.
// See docs/behaviour.md, "The output path is chosen on the command line".
bool ChooseOutput(const CommandLine& line, const MapArgument& map, bool outputIsFolder) {
  SetReplaceOutputs(line.force);
  if (line.output.empty()) return true;
  const ChosenOutput chosen = OutputOf(map, line.output, outputIsFolder, LocaleIsUtf8());
  if (!chosen.refusal.empty()) {
    WriteStandardError(ErrorLine(map.shown + ": not converted: " + chosen.refusal + "\n"));
    return false;
  }
  SetOutputName(chosen.base, chosen.suffix);
  return true;
}

// The picture's file as standard error names it.
std::string ShownPicture(const CommandLine& line) {
  return EscapedName(line.picture, LocaleIsUtf8() ? ShownCharset::kUtf8 : ShownCharset::kCp932);
}

// The command line's transformation, as the picture's caption gives it (UTF-8).
std::string TransformationCaption(const CommandLine& line) {
  const std::vector<std::string>& a = line.answers;
  return JsonName("--from=" + a[0] + "," + a[1] + " --to=" + a[2] + "," + a[3] +
                  " --angle=" + a[4] + " --scale=" + a[5] + "," + a[6] +
                  (line.allObjects ? " --all-objects" : ""));
}

// After a map's complete run: the map and its new map read into shapes as the conversion read
// their lines, and the picture of the move written to the --svg file. A picture that cannot be
// written is one line on standard error and the map's status 1; the new map stays.
// See docs/behaviour.md, "A picture of the move".
int DrawTheMove(const MapArgument& map, const CommandLine& line, unsigned chunkWorkers) {
  const std::string extension(MapExtension());
  std::string mapPath, newMapPath;
  int error = HostFileName(map.base + extension, mapPath);
  if (error == 0) error = HostFileName(NewMapName(), newMapPath);
  // Read on the processors the conversion used.
  const ShapeReadingPlan plan{.processes = WorkersFor(chunkWorkers),
                              .fromBytes = ChunkedFromBytes()};
  RangedShapes maps;
  if (error == 0) error = maps.Read({mapPath, newMapPath}, line.allObjects, plan);
  if (error == 0) {
    // The new map, under any name, is never replaced by its own picture.
    std::string newMapAbsolute;
    if (HostPathOfTypedName(NewMapName(), newMapAbsolute) == 0) KeepFromReplacing(newMapAbsolute);
    MovePicture picture;
    picture.title = map.standardInput ? std::string("standard input \xe2\x86\x92 standard output")
                                      : JsonName(map.folder + map.base + extension) +
                                            " \xe2\x86\x92 " + JsonName(NewMapAsGiven(map));
    picture.captions = {TransformationCaption(line)};
    picture.units = JsonName(MapUnitsOf(maps.Map(1).coordSys));
    picture.unmoved = LastRunSummary().unmoved;
    picture.controlPoints = line.controlPoints;
    error = WritePictureFile(line.picture, maps.PictureSvg(std::move(picture)));
  }
  if (error == 0) return kExitComplete;
  WriteStandardError(ErrorLine(map.shown + ": no picture written to " + ShownPicture(line) + ": " +
                               std::strerror(error) + "\n"));
  return kExitErrorReport;
}

// One map's run, in its own process: the dialogue's run with the answers typed and the
// console discarded; reports go to standard error, which the batch collects.
int ConvertMap(std::string_view programPath, const CommandLine& line, const MapArgument& map,
               std::atomic<uint64_t>* bytesRead, unsigned chunkWorkers, bool outputIsFolder) {
  // See docs/behaviour.md, "A map the file name question cannot take fails alone".
  if (!map.refusal.empty()) {
    WriteStandardError(ErrorLine(map.shown + ": not converted: " + map.refusal + "\n"));
    if (line.json) WriteStandardOutput(UnreportedMapLine(map, kExitErrorReport));
    return kExitErrorReport;
  }
  // See docs/behaviour.md, "The command line converts a map of any path length".
  if (!map.folder.empty()) {
    // The map's own process works in the map's folder, where a relative -o would name
    // another place than the one typed.
    if (!line.output.empty() && !line.output.starts_with('/')) {
      WriteStandardError(ErrorLine(map.shown +
                                   ": not converted: a path this long takes -o only from the "
                                   "root (/...)\n"));
      return kExitErrorReport;
    }
    std::string hostFolder;
    if (HostFileName(map.folder, hostFolder) != 0 || EnterFolder(hostFolder) != 0) {
      WriteStandardError(ErrorLine(map.shown + ": not converted: its folder cannot be entered\n"));
      return kExitErrorReport;
    }
    NameReportedFolder(map.folder);
  }
  if (!ChooseOutput(line, map, outputIsFolder)) return kExitErrorReport;
  // An existing picture is refused before the map is converted, as an existing new map is.
  // See docs/behaviour.md, "A picture of the move".
  if (!line.picture.empty()) {
    if (const int error = FinalNameIsFree(line.picture)) {
      WriteStandardError(ErrorLine(map.shown + ": not converted: the picture " +
                                   ShownPicture(line) + ": " + std::strerror(error) +
                                   (error == EEXIST ? " (--force replaces it)" : "") + "\n"));
      return kExitErrorReport;
    }
  }
  const bool utf8 = LocaleIsUtf8();
  SetChunkWorkers(chunkWorkers);
  SetMoveAllObjects(line.allObjects);
  SetQuietNotes(line.quiet);
  SetKeepExtents(line.json);
  SetInputSuffix(map.suffix);
  SayStopsOnStandardError(true);
  const int in = InputHolding(AnswerLines(map, line, utf8));
  const int out = DiscardingOutput();
  std::unique_ptr<ConsoleWindow> console;
  if (in >= 0 && out >= 0) {
    console = CreateConsoleWindow(std::make_unique<WorkerHost>(in, out, 2, utf8, bytesRead));
  }
  const int64_t start = MonotonicNanoseconds();
  int status = RunProgram(programPath, runConversion, std::move(console));
  // Drawn only for a map that converted: a failed or stopped map leaves no picture.
  if (status == kExitComplete && !line.picture.empty())
    status = DrawTheMove(map, line, chunkWorkers);
  // With the new map on standard output, the map's line goes beside the notes.
  const auto sayOfTheMap = [&](const std::string& text) {
    if (map.standardInput) {
      WriteStandardError(text);
    } else {
      WriteStandardOutput(text);
    }
  };
  // See docs/behaviour.md, "A machine-readable line per map".
  if (line.json) {
    sayOfTheMap(ReportedMapLine(map, status, MonotonicNanoseconds() - start));
  } else if (status == kExitComplete && line.verbose) {
    sayOfTheMap(VerboseLine(map, line.allObjects));
  }
  return status;
}

// The map on standard input: kept as a file "-.mif" in a private folder, which the process
// works in, and converted as the file form converts it (in chunks too, since the file can
// be read by offsets); then the new map, or what a stop leaves of it (its whole lines and
// its 0x1A), goes to standard output, and the folder goes. Reports name the map "-.mif".
// See docs/behaviour.md, "A map on standard input is converted to standard output".
int ConvertKeptStandardInput(std::string_view programPath, const CommandLine& line,
                             const MapArgument& map, std::atomic<uint64_t>* bytesRead,
                             unsigned chunkWorkers) {
  StagingFolder folder;
  int error = folder.path().empty() ? errno : EnterFolder(folder.path());
  if (error == 0) error = SaveStandardInput(std::string(kStandardInputMap));
  // Stopped while standard input was being kept: nothing was converted, nothing is sent.
  // See docs/behaviour.md, "A stopped filter leaves nothing behind".
  if (error == EINTR && StopSignalled()) {
    WriteStandardError(ErrorLine(map.shown + ": not converted: interrupted\n"));
    if (line.json) WriteStandardError(UnreportedMapLine(map, kExitInterrupted));
    return kExitInterrupted;
  }
  if (error != 0) {
    WriteStandardError(ErrorLine("-: not converted: standard input cannot be kept: " +
                                 std::string(std::strerror(error)) + "\n"));
    return kExitErrorReport;
  }
  SetNewMapOnStandardOutput(true);
  const int status = ConvertMap(programPath, line, map, bytesRead, chunkWorkers, false);
  const std::string newMap = NewMapName();
  if (SendFileToStandardOutput(newMap, folder) == ENOENT) {
    SendFileToStandardOutput(newMap + std::string(kUnfinishedSuffix), folder);
  }
  return status;
}

// The map on standard input with the stop signals' handlers held from before its private
// folder is made until the folder is gone: a stop signal at any moment is noted, never the
// process's end with the map half kept in a temporary folder. A stop that came once the run
// was complete ends the process by it after the new map went out whole, as it would have
// without the handlers; one that stopped the run gives the run's status, as for every map.
// See docs/behaviour.md, "A stopped filter leaves nothing behind".
int ConvertStandardInput(std::string_view programPath, const CommandLine& line,
                         const MapArgument& map, std::atomic<uint64_t>* bytesRead,
                         unsigned chunkWorkers) {
  HoldConsoleSignals();
  const int status = ConvertKeptStandardInput(programPath, line, map, bytesRead, chunkWorkers);
  ReleaseConsoleSignals();
  if (status == kExitComplete && FirstStopSignal() != 0) EndBySignal(FirstStopSignal());
  return status;
}

// The progress line on standard error, drawn over itself.
class ProgressLine {
 public:
  explicit ProgressLine(bool wanted) : wanted_(wanted), start_(MonotonicNanoseconds()) {}
  void Draw(const BatchProgress& progress) {
    if (!wanted_) return;
    const int64_t elapsed = MonotonicNanoseconds() - start_;
    if (elapsed < kProgressDelayNanoseconds) return;
    BatchProgress now = progress;
    now.seconds = static_cast<double>(elapsed) / 1e9;
    // The carriage return goes back to the start of the line, and the closing escape erases what
    // is left of a longer line drawn before.
    WriteStandardError("\r" + FormatProgressLine(now, StandardErrorColumns()) + "\x1b[K");
    shown_ = true;
  }
  // Before anything else is written, and at the end.
  void Clear() {
    // Keeps the erase sequence out of standard error when no progress line is on it, as when it is
    // not a terminal.
    if (!shown_) return;
    WriteStandardError("\r\x1b[K");
    shown_ = false;
  }

 private:
  bool wanted_;
  int64_t start_;
  bool shown_ = false;
};

// The size of the map that its run will find, for the progress line alone: that of the
// first spelling of its extension that has one (FoundExtension's order). Asked of the host
// directly rather than through the file system in use, as before: the batch's process
// converts nothing itself, and under the undefined-behaviour sanitizer a virtual call may
// need a pipe of the sanitizer's own, which a batch at its limit of descriptors cannot make.
uint64_t MapSize(const MapArgument& map) {
  for (const std::string& spelling : ExtensionSpellings(map.suffix)) {
    std::string hostName;
    if (HostFileName(map.folder + map.base + spelling, hostName) != 0) return 0;
    if (const std::optional<uint64_t> size = HostFileSize(hostName)) return *size;
  }
  return 0;
}

ProcessEnding RunBatch(std::string_view programPath, const CommandLine& line, bool outputIsFolder) {
  const std::vector<MapArgument>& maps = line.maps;
  SharedCounters bytesRead(maps.size());
  std::vector<uint64_t> sizes(maps.size(), 0);
  BatchProgress progress;
  progress.maps = maps.size();
  for (size_t i = 0; i < maps.size(); ++i) {
    sizes[i] = MapSize(maps[i]);
    progress.bytes += sizes[i];
  }
  // See docs/behaviour.md, "-q leaves only the errors".
  ProgressLine progressLine(StandardErrorIsTerminal() && !line.quiet);
  std::vector<bool> done(maps.size(), false);
  int worst = kExitComplete;

  ProcessPlan plan;
  plan.count = maps.size();
  plan.jobs = line.jobs != 0 ? line.jobs : UsableProcessors();
  // The processors the batch leaves to each map convert its chunks: a single large map gets
  // them all, a batch of at least as many maps as jobs one each. A single map without
  // --jobs is converted as the dialogue converts it (the settings store's workers, or the
  // processors but one, which the main process keeps for writing the chunks).
  const unsigned chunkWorkers =
      line.jobs == 0 && maps.size() == 1
          ? 0
          : std::max(1u, plan.jobs / static_cast<unsigned>(std::max<size_t>(
                                         1, std::min<size_t>(maps.size(), plan.jobs))));
  plan.run = [&](size_t task) {
    if (maps[task].standardInput) {
      return ConvertStandardInput(programPath, line, maps[task], bytesRead.At(task), chunkWorkers);
    }
    return ConvertMap(programPath, line, maps[task], bytesRead.At(task), chunkWorkers,
                      outputIsFolder);
  };
  plan.finished = [&](size_t task, const ProcessResult& result) {
    progressLine.Clear();
    done[task] = true;
    ++progress.mapsDone;
    int status = result.exitStatus;
    std::string errors;
    if (status < 0) {
      errors += maps[task].shown + ": not converted: interrupted\n";
      status = kExitInterrupted;
    } else if (!result.startFailure.empty()) {
      // See docs/behaviour.md, "A batch short of descriptors or processes waits for a map to
      // end".
      errors += maps[task].shown +
                ": not converted: cannot start a process: " + result.startFailure + "\n";
    } else if (status > kExitInterrupted) {
      errors += maps[task].shown + ": the conversion ended by signal " +
                std::to_string(status - 128) + "\n";
      status = EndedByStopSignal(status) ? kExitInterrupted : kExitErrorReport;
    }
    WriteStandardOutput(result.out);
    // A map whose process could not say how it ended has its line from here.
    if (line.json && !errors.empty() && result.out.empty())
      WriteStandardOutput(UnreportedMapLine(maps[task], status));
    // The map's own lines are in the locale's character set already.
    WriteStandardError(result.err + ErrorLine(errors));
    worst = std::max(worst, status);
  };
  plan.tick = [&] {
    uint64_t read = 0;
    for (size_t i = 0; i < maps.size(); ++i) {
      if (done[i]) {
        read += sizes[i];
      } else if (std::atomic<uint64_t>* counter = bytesRead.At(i)) {
        read += std::min(counter->load(std::memory_order_relaxed), sizes[i]);
      }
    }
    progress.bytesRead = read;
    progressLine.Draw(progress);
  };
  const int signal = RunInProcesses(plan);
  progressLine.Clear();
  // Every map has said how it ended; a signal to the batch now ends it by that signal.
  // See docs/behaviour.md, "An interruption ends the process by its signal".
  if (signal != 0) return {.exitStatus = kExitInterrupted, .signal = signal};
  return {.exitStatus = worst};
}

// The control points as the picture draws them: where each stood, where it was to go and
// where the fitted transformation puts it.
std::vector<PictureControlPoint> PictureControlPoints(const ControlPointFit& fit) {
  std::vector<PictureControlPoint> points;
  points.reserve(fit.residuals.points.size());
  for (const FittedPoint& fitted : fit.residuals.points) {
    const ControlPoint& point = fitted.point;
    points.push_back({.oldX = point.x,
                      .oldY = point.y,
                      .targetX = point.targetX,
                      .targetY = point.targetY,
                      .fittedX = fitted.fittedX,
                      .fittedY = fitted.fittedY});
  }
  return points;
}

// --fit: the control points read and fitted, what the fit found written (on standard
// output, on standard error when a map on standard input has its new map there), and the
// answers of the maps' runs made the texts written, so that each map is converted as if
// they were typed. The fit (its control points with their fitted positions, for what
// draws them), or nothing after the line that says why there is none.
// See docs/behaviour.md, "The seven numbers fitted to control points".
std::optional<ControlPointFit> FitTheAnswers(CommandLine& line) {
  const bool utf8 = LocaleIsUtf8();
  const ShownCharset charset = utf8 ? ShownCharset::kUtf8 : ShownCharset::kCp932;
  const std::string shown = EscapedName(line.fitPoints, charset);
  const ControlPointsFile file = ReadControlPointsFile(line.fitPoints);
  if (!file.problem.empty()) {
    WriteStandardError(ErrorLine("geoshift: --fit: " + shown + ": " + file.problem + "\n"));
    return std::nullopt;
  }
  const ControlPointFit fit = FitControlPoints(file.bytes, line.fitModel);
  if (!fit.problem.reason.empty()) {
    std::string where = shown;
    if (fit.problem.line != 0) where += ":" + std::to_string(fit.problem.line);
    std::string problem = "geoshift: --fit: " + where + ": " + fit.problem.reason;
    if (!fit.problem.text.empty()) problem += ": " + QuotedArgument(fit.problem.text, charset);
    WriteStandardError(ErrorLine(problem + "\n"));
    return std::nullopt;
  }
  const bool filter = std::any_of(line.maps.begin(), line.maps.end(),
                                  [](const MapArgument& map) { return map.standardInput; });
  // The file's name is the host's bytes: JSON carries any that are no UTF-8 as escapes.
  const std::string report =
      line.json ? FitReportJson(fit, line.fitPoints) : FitReportText(fit, shown);
  if (filter) {
    WriteStandardError(report);
  } else {
    WriteStandardOutput(report);
  }
  if (!line.quiet)
    WriteStandardError(ErrorLine(InexactAnswersNote(fit, "geoshift: --fit: " + shown)));
  for (size_t i = 0; i < fit.answers.size(); ++i) line.answers[i] = fit.answers[i].text;
  return fit;
}

}  // namespace

ProcessEnding RunCommandLine(std::string_view programPath,
                             const std::vector<std::string>& arguments) {
  UseEnvironmentLocale();
  const ParsedCommandLine parsed = ParseCommandLine(arguments, LocaleIsUtf8());
  if (!parsed.error.empty()) {
    WriteStandardError(ErrorLine("geoshift: " + parsed.error + " (see geoshift --help)\n"));
    return {.exitStatus = kExitUsage};
  }
  switch (parsed.line.action) {
    case CommandLine::Action::kHelp:
      return {.exitStatus = WriteStandardOutput(Shown(kHelp)) ? 0 : 1};
    case CommandLine::Action::kVersion:
      return {.exitStatus = WriteStandardOutput(kVersion) ? 0 : 1};
    case CommandLine::Action::kConvert:
      break;
  }
  CommandLine line = parsed.line;
  // See docs/behaviour.md, "The output path is chosen on the command line".
  const bool outputIsFolder = !line.output.empty() && HostFolderExists(line.output);
  // The picture's file from the folder the command was given in, whatever folder the map's
  // process works in (the map's own, for a long path; a private one, for standard input).
  // See docs/behaviour.md, "A picture of the move".
  if (!line.picture.empty()) {
    std::string absolute;
    if (const int error = TheFileSystem().AbsolutePath(line.picture, absolute)) {
      WriteStandardError(ErrorLine("geoshift: option '--svg': " + ShownPicture(line) + ": " +
                                   std::strerror(error) + "\n"));
      return {.exitStatus = kExitUsage};
    }
    line.picture = absolute;
  }
  if (!line.output.empty() && !outputIsFolder && line.maps.size() > 1) {
    WriteStandardError(
        ErrorLine("geoshift: option '-o' names one file, for one map only; "
                  "give an existing folder for several (see geoshift --help)\n"));
    return {.exitStatus = kExitUsage};
  }
  // See docs/behaviour.md, "Maps that would share an output are refused".
  if (outputIsFolder) {
    if (const auto shared = FirstSharedOutput(line.maps)) {
      const std::vector<MapArgument>& maps = line.maps;
      const std::string folder =
          EscapedName(line.output, LocaleIsUtf8() ? ShownCharset::kUtf8 : ShownCharset::kCp932);
      WriteStandardError(ErrorLine("geoshift: option '-o': " + maps[shared->first].shown + " and " +
                                   maps[shared->second].shown +
                                   " would be written to the same files in " + folder +
                                   "; convert them to separate folders (see geoshift --help)\n"));
      return {.exitStatus = kExitUsage};
    }
  }
  std::optional<ControlPointFit> fit;
  if (!line.fitPoints.empty()) {
    fit = FitTheAnswers(line);
    if (!fit) return {.exitStatus = kExitErrorReport};
    if (line.maps.empty()) return {.exitStatus = kExitComplete};
    line.controlPoints = PictureControlPoints(*fit);
  }
  return RunBatch(programPath, line, outputIsFolder);
}

}  // namespace geoshift
