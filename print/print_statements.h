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

// The fast path of a print statement of one line to a channel (BeginChannelPrint, PrintItem
// of text with its line end, EndPrint), for every line a conversion writes: taken
// when the channel is open for output and its gathered bytes have room for the line without
// being written out (QuickOutputRoom), so that nothing can fail. Then the line and its CR LF
// are copied once, straight into the gathered bytes, and the print target, the channel's
// line position and the print's location are what the statement leaves. False, with nothing
// done, otherwise: the caller makes the statement itself.
bool TryPrintLine(uint16_t channel, std::string_view text);

}  // namespace geoshift

#endif  // GEOSHIFT_PRINT_PRINT_STATEMENTS_H_
