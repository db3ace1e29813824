#ifndef GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
#define GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/driver_state.h"

namespace geoshift {

// The tool's main routine: the dialogue, the files, the header copy and the data loop.
// Never returns: its last statement is the end statement.
void runConversion();

// The extension added to the typed name to name the map, ".mif" unless set: the command
// line sets the one its map was given with (".MIF"), so that such a map can be opened.
void SetInputSuffix(std::string_view suffix);

// How many objects of each kind the data loop of the last run handed to a handler.
const ObjectCounts& ConvertedObjects();
// The keyword of each kind, without its blank ("Region").
std::string_view ObjectKindName(size_t kind);

}  // namespace geoshift

#endif  // GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
