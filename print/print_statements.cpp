#include "print/print_statements.h"

#include <cstring>
#include <new>
#include <string>

#include "console/console_window.h"
#include "core/error_numbers.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "print/print_target.h"

namespace geoshift {

constexpr LocationCode kConsolePrintNoConsole = MakeLocation(0x52, 1);
constexpr LocationCode kConsolePrintDestroyed = MakeLocation(0x52, 2);
constexpr LocationCode kChannelPrintOutOfRange = MakeLocation(0x53, 1);
constexpr LocationCode kChannelPrintNotOpen = MakeLocation(0x53, 2);
constexpr LocationCode kPrintItemNoMemory = MakeLocation(0x57, 1);
constexpr LocationCode kPrintItemPosition = MakeLocation(0x57, 2);
constexpr LocationCode kPrintItemWrite = MakeLocation(0x57, 3);

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The item as handed over: its bytes and its ending. Kept between items so that the
// copied lines of a huge map cost no allocation each.
std::string& ItemBuffer() {
  static std::string item;
  return item;
}

// The item's private copy with its ending; false when there was no memory for it.
bool FormItem(std::string_view text, ItemEnding ending, std::string& item) {
  try {
    item.assign(text);
    if (ending == ItemEnding::kEndLine) item.append(kLineEnd);
  } catch (const std::bad_alloc&) {
    RaiseError(kNoMemoryForItem, kPrintItemNoMemory);
    return false;
  }
  return true;
}

// An item that would pass the console's width starts a new line, unless it already starts
// one; an item is never split.
void PrintToConsole(std::string_view text, const std::string& item) {
  ConsoleWindow* console = CurrentConsole();
  if (console == nullptr || console->IsClosed()) return RaiseError(kNoConsole, kPrintItemPosition);
  const LinePosition position = console->GetLinePosition();
  if (position.width != 0 && position.column != 0 &&
      position.column + text.size() > position.width) {
    if (int error = console->WriteText(kLineEnd))
      return RaiseError(static_cast<uint16_t>(error), kPrintItemPosition);
  }
  if (item.empty()) return;
  if (int error = console->WriteText(item))
    RaiseError(static_cast<uint16_t>(error), kPrintItemWrite);
}

// A channel has no width; its column is kept up to date all the same.
void PrintToChannel(uint16_t channel, std::string_view item) {
  if (!IsChannelOpen(channel)) return RaiseError(kChannelNotOpen, kPrintItemPosition);
  LinePosition after = ChannelLinePosition(channel);
  AdvanceLine(after, item.data(), item.size());
  if (!item.empty()) WriteToChannel(channel, item, kPrintItemWrite);
  ChannelLinePosition(channel) = after;
}

}  // namespace

void BeginConsolePrint() {
  ConsoleWindow* console = CurrentConsole();
  if (console == nullptr) return RaiseError(kNoConsole, kConsolePrintNoConsole);
  if (console->IsClosed()) return RaiseError(kNoConsole, kConsolePrintDestroyed);
  ThePrintTarget() = PrintTarget{true, 0};
}

void BeginChannelPrint(uint16_t channel) {
  if (!IsValidChannelNumber(channel))
    return RaiseError(kChannelOutOfRange, kChannelPrintOutOfRange);
  if (!IsChannelOpen(channel)) return RaiseError(kChannelNotOpen, kChannelPrintNotOpen);
  ThePrintTarget() = PrintTarget{false, channel};
}

void PrintItem(std::string_view text, ItemEnding ending) {
  const PrintTarget target = ThePrintTarget();
  // An item that leaves its line open is its text alone: a channel takes it as it is, with
  // no copy (a chunk of a large map, handed over whole, is megabytes).
  if (!target.console && ending == ItemEnding::kStayOnLine) {
    return PrintToChannel(target.channel, text);
  }
  std::string& item = ItemBuffer();
  if (!FormItem(text, ending, item)) return;
  if (target.console) {
    PrintToConsole(text, item);
  } else {
    PrintToChannel(target.channel, item);
  }
}

// Writes nothing and flushes nothing: a line left open stays open.
void EndPrint() {}

bool TryPrintLine(uint16_t channel, std::string_view text) {
  const OutputRoom room = QuickOutputRoom(channel, text.size() + kLineEnd.size());
  if (room.bytes == nullptr) return false;
  std::memcpy(room.bytes, text.data(), text.size());
  std::memcpy(room.bytes + text.size(), kLineEnd.data(), kLineEnd.size());
  // What AdvanceLine makes of any text that ends in CR LF: the column is 0, and the line
  // has no last byte.
  room.linePosition->column = 0;
  room.linePosition->lastByte = 0;
  ThePrintTarget() = PrintTarget{false, channel};
  CommitOutputRoom(room, text.size() + kLineEnd.size(), kPrintItemWrite);
  return true;
}

}  // namespace geoshift
