#ifndef GEOSHIFT_CLI_OPTIONS_H_
#define GEOSHIFT_CLI_OPTIONS_H_

#include <string>
#include <vector>

#include "drawing/move_picture.h"
#include "fit/least_squares.h"

namespace geoshift {

// One map of the command line, as the dialogue would be given it.
struct MapArgument {
  std::string given;  // the argument as it was given (the locale's character set)
  std::string shown;  // given as standard error shows it, its control bytes escaped
  // Why the map cannot be given to the dialogue (a name its file name question cannot
  // take): it alone fails. Empty for a map that is converted.
  std::string refusal;
  // The name to type at the file name question (code page 932), quoted where the
  // question needs it, and the extension the map was given with (".mif" when none).
  std::string typedName;
  std::string base;  // the name without its extension (code page 932)
  // For a name longer than the question takes: the folder, up to its last '/' (code page
  // 932), that the map's own process enters, the rest of the name being typed there.
  // Empty for every other name.
  std::string folder;
  std::string suffix;  // ".mif", ".MIF", ...
  // "-": the map is read from standard input and its new map written to standard output.
  bool standardInput = false;
};

// What the command line asks for. The numbers are kept as the texts to type at the
// dialogue's questions: each was checked to be one number that its question takes whole,
// and each scale to be above 0, so that the run uses every number as it was given.
struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion };
  Action action = Action::kConvert;
  // oldX, oldY, newX, newY, the angle, scaleX and scaleY, in the order they are asked.
  std::vector<std::string> answers = {"0", "0", "0", "0", "0", "1", "1"};
  unsigned jobs = 0;  // 0: one per online processor
  bool verbose = false;
  // --all-objects: every kind's coordinates are moved, not only the seven kinds'.
  bool allObjects = false;
  // -q: standard error holds only errors (no notes, no progress line).
  bool quiet = false;
  // --json: one JSON line per map on standard output (in place of --verbose's lines).
  bool json = false;
  std::vector<MapArgument> maps;
  // -o: the new map's file, or an existing folder for every map's (as given, the locale's
  // character set; empty: <name>_new.mif beside each map). --force: an existing output is
  // replaced. See docs/behaviour.md, "The output path is chosen on the command line".
  std::string output;
  bool force = false;
  // --fit: the file of control points (as given, the locale's character set) that the
  // seven numbers are fitted to, the answers then being the fitted ones; empty: none.
  // --fit-model: the form fitted. See docs/behaviour.md, "The seven numbers fitted to
  // control points".
  std::string fitPoints;
  FitModel fitModel = FitModel::kFull;
  // --svg: the file the picture of the one map's move is written to (as given, the locale's
  // character set; made absolute before any map's process starts); empty: none. The control
  // points it shows, with their fitted places, when the transformation was fitted to them.
  // See docs/behaviour.md, "A picture of the move".
  std::string picture;
  std::vector<PictureControlPoint> controlPoints;
};

// The command line, or the one line that says why it is not one (the usage error).
struct ParsedCommandLine {
  CommandLine line;
  std::string error;  // empty when the command line is usable
};

// The largest --jobs that is taken.
inline constexpr unsigned kMaxJobs = 1024;

// Reads the arguments after the program's name. Texts are taken in the locale's character
// set (utf8 tells whether that is UTF-8), as the stream host takes typed keys.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool utf8);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_OPTIONS_H_
