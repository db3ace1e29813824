#ifndef GEOSHIFT_CLI_OUTPUT_PATHS_H_
#define GEOSHIFT_CLI_OUTPUT_PATHS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"

namespace geoshift {

// Where -o puts one map's new map, in the terms of SetOutputName: the typed name (code page
// 932) without its extension and the extension given (empty: the map's own), or why the map
// cannot be written there.
struct ChosenOutput {
  std::string base;
  std::string suffix;
  std::string refusal;
};

// The new map of map for -o output (the locale's character set, utf8 telling whether that is
// UTF-8): in a folder, the map's own name there (town.mif gives DIR/town.mif); else the file
// output itself, its .mif extension in any letter case kept, the map's added when it has none.
// See docs/behaviour.md, "The output path is chosen on the command line".
ChosenOutput OutputOf(const MapArgument& map, std::string_view output, bool folder, bool utf8);

// The first two maps, by their places among maps, whose new maps in one -o folder would be
// the same file: maps of one name in different folders (a/TOWN.mif, b/TOWN.mif), or of one
// name whose extensions differ in letter case only (TOWN.mif, TOWN.MIF), whose tables would
// then be one file whatever their spellings. A map that fails alone before it is run (its
// refusal given) writes nothing and takes part in no such pair. Nothing when no two share.
// See docs/behaviour.md, "Maps that would share an output are refused".
std::optional<std::pair<size_t, size_t>> FirstSharedOutput(const std::vector<MapArgument>& maps);

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_OUTPUT_PATHS_H_
