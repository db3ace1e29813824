#ifndef GEOSHIFT_PRINT_PRINT_STATEMENTS_H_
#define GEOSHIFT_PRINT_PRINT_STATEMENTS_H_

#include <cstdint>
#include <string_view>

#include "core/line_position.h"

namespace geoshift {

// A print statement: one Begin..., one or more PrintItem, EndPrint.
void BeginConsolePrint();
void BeginChannelPrint(uint16_t channel);
void PrintItem(std::string_view text, ItemEnding ending);
void EndPrint();

}  // namespace geoshift

#endif  // GEOSHIFT_PRINT_PRINT_STATEMENTS_H_
