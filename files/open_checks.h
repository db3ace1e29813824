#ifndef GEOSHIFT_FILES_OPEN_CHECKS_H_
#define GEOSHIFT_FILES_OPEN_CHECKS_H_

#include <cstdint>
#include <string_view>

#include "files/channels.h"

namespace geoshift {

// What opening a name would say about it, found before it is opened, for a question that
// can still ask again: error 63 (file not found) when an input's name leads nowhere, 64
// (file exists) when an output's name is taken by anything (a folder, a link), the
// numbers the open gives for the same host errors. 0 for everything else: a name the open
// takes, and every name whose open would fail for another reason (a bad name, a refused
// access, a link that leads nowhere at an output's name) or that the host cannot judge;
// those are the open's to report. The name is judged again when it is opened, since a file
// may appear or vanish in between. Names are typed names (code page 932); nothing is
// opened, recorded or raised.
uint16_t ErrorTheOpenWouldGive(std::string_view name, ChannelMode mode);

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_OPEN_CHECKS_H_
