#ifndef GEOSHIFT_CLI_FIT_REPORT_H_
#define GEOSHIFT_CLI_FIT_REPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "fit/control_point_fit.h"

namespace geoshift {

// What --fit writes of a fit that was made: the seven numbers as the dialogue's answers,
// the command-line options that give them, every control point's residual, the root mean
// square and the largest.

// The command-line options that give the typed numbers, as the command line spells them:
// --from=X,Y --to=X,Y --angle=A --scale=S (one scale when both are the same) or
// --scale=SX,SY.
std::vector<std::string> FitOptions(const SevenAnswers& answers);

// The lines for a person, for example:
//   Fitted to 5 control points of pts.txt (the full form: two scales):
//     old X    139.5518
//     ...
//     scale Y  0.99998
//   Options: --from=139.5518,35.3262 --to=139.5486,35.3294 --angle=0.01 --scale=1.00002,0.99998
//   Residuals (the target less where the conversion puts the point):
//     line  x  y  x'  y'  dx  dy  distance
//     ...
//   RMS 1.2e-05, largest 2.3e-05 at line 4 (139.55 35.33)
// name is the file as standard error and output show it.
std::string FitReportText(const ControlPointFit& fit, std::string_view name);

// The same as one JSON object on one line, ending in a line feed (name in UTF-8, as JSON is
// written):
// {"control_points":"pts.txt","model":"full","count":5,
//  "answers":["139.5518","35.3262","139.5486","35.3294","0.01","1.00002","0.99998"],
//  "transformation":{"from":[...],"to":[...],"angle":0.01,"scale":[...]},
//  "options":["--from=...",...],
//  "residuals":[{"line":2,"old":[x,y],"target":[x,y],"fitted":[x,y],"residual":[dx,dy],
//                "distance":d},...],
//  "rms":r,"largest":{"line":4,"old":[x,y],"distance":d}}
// The numbers are the doubles as the dialogue reads the answers, and the residuals theirs.
std::string FitReportJson(const ControlPointFit& fit, std::string_view name);

// The note for a number that no text reads back as exactly: which one, the fitted value and
// what is typed (empty when every number is typed exactly).
std::string InexactAnswersNote(const ControlPointFit& fit, std::string_view name);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_FIT_REPORT_H_
