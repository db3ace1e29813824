#ifndef GEOSHIFT_FILES_CHANNELS_H_
#define GEOSHIFT_FILES_CHANNELS_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/error_numbers.h"
#include "core/line_position.h"

namespace geoshift {

enum class ChannelMode { kInput, kOutput };

// What an output file's name carries until the file is complete: a file opened for output
// as `name` is written as `name.partial`, and named `name` only when the driver closes it
// whole; a stop leaves it as it is under the working name.
inline constexpr std::string_view kUnfinishedSuffix = ".partial";

// Numbered text-file channels 1 to 255 (0 is the console and never opened here). An output
// file is refused when anything is at its name already (error 64), or when another run
// writes it (error 75).
void OpenChannel(std::string_view name, ChannelMode mode, uint16_t sharing, uint16_t channel);
// The next line without its line end, into line (its old bytes replaced).
void ReadLine(uint16_t channel, std::string& line);
// The next line of an input channel as a view of its read window, for a caller that copies
// it on without keeping it: when the window holds the whole line and its line end, the
// line ReadLine would give and the read position after it. False, with nothing done, for
// anything else (the line is then ReadLine's). The view is valid until the channel reads
// again; TakePeekedLine then does what ReadLine does with the line: counts it and moves the
// read position past it.
struct WindowLine {
  std::string_view text;
  uint64_t next = 0;
};
bool PeekLineInWindow(uint16_t channel, WindowLine& line);
void TakePeekedLine(uint16_t channel, const WindowLine& line);
// How many lines ReadLine has begun on the file last opened on the channel, counting from
// 1: the number of the line being read, or of the line last read (0 before the first). It
// stays after the channel is closed, until the channel is opened again.
uint64_t ChannelLineNumber(uint16_t channel);
// How far an open input channel has read its file, in bytes (0 for any other channel).
uint64_t ChannelReadOffset(uint16_t channel);
// -1 when the channel is at its end, 0 otherwise.
int16_t AtEndOfFile(uint16_t channel);
// The hand-over of a print statement; failures are raised with the print's location.
void WriteToChannel(uint16_t channel, std::string_view bytes, LocationCode printLocation);

// Closes the listed channels; an empty list closes every open channel. Output channels
// receive their closing 0x1A.
void CloseChannels(std::initializer_list<uint16_t> channels = {});

// For a stretch of the map converted in a process of its own (see parallel/): an input
// channel's read position put at offset with its window dropped, so that the next read asks
// the file system afresh (a forked process never relies on a file pointer it shares with
// its parent); the position moved forward to offset past `lines` lines that such a process
// read for it; the bytes gathered for an output channel and not yet written forgotten, and
// its file counted as empty from there (in a forked process that writes elsewhere, they are
// the parent's); and the size of an input channel's file.
void RestartInputAt(uint16_t channel, uint64_t offset);
void SkipInputTo(uint16_t channel, uint64_t offset, uint64_t lines);
void DropGatheredOutput(uint16_t channel);
// The bytes handed to an output channel since it was opened or its gathered output was
// dropped: written and gathered (0 for any other channel).
uint64_t ChannelOutputBytes(uint16_t channel);
uint64_t ChannelInputSize(uint16_t channel);
// Lets an input channel read its file only up to size, as if it ended there (a stretch's
// process looks no further); the size asked for before is given back the same way.
void LimitInputSize(uint16_t channel, uint64_t size);

// For the print statements: whether a file is open on the channel, and its line position
// (kept in the channel's record). Valid only for an open channel.
bool IsChannelOpen(uint16_t channel);
LinePosition& ChannelLinePosition(uint16_t channel);

// Room at the end of a channel's gathered output where a print forms an item in place, for
// the point line of every map point and every line copied unchanged. QuickOutputRoom gives
// room for count bytes when the channel is open for output and its gathered bytes and count
// more stay below the size at which they are written out; then nothing is written out and
// nothing can fail, and CommitOutputRoom of the first `used` bytes formed there does exactly
// what WriteToChannel of them would. Anything else gives no room (bytes null), and the print
// takes the general way. A picture print asks for at most kQuickOutputRoom, its longest item.
namespace channel_detail {
struct OutputSide;
}  // namespace channel_detail
struct OutputRoom {
  char* bytes = nullptr;
  LinePosition* linePosition = nullptr;          // the channel's, for the print's column
  channel_detail::OutputSide* output = nullptr;  // whose room it is, for the commit alone
};
inline constexpr size_t kQuickOutputRoom = 64;
OutputRoom QuickOutputRoom(uint16_t channel, size_t count);
void CommitOutputRoom(const OutputRoom& room, size_t used, LocationCode printLocation);

// Makes sure a print of count bytes to the channel will not need more memory for gathering
// them: the buffer grows now, keeping its bytes, when it is smaller than count. False, and
// nothing changed, when there is no memory for that; true too when the channel is no open
// output, whose print fails in its own way.
bool HaveOutputRoomFor(uint16_t channel, size_t count);

// Empties every output channel's buffer into its file: before any wait, report, fault,
// close or end, and at least every 0.2 s while a conversion runs.
// See docs/behaviour.md, "Output is written in blocks".
void FlushOutputChannels();
// At a stop before the normal end (a report, an interruption, a closed window): cuts every
// output channel back to its last CR LF, writing what was gathered up to there and cutting
// the file where a line was already partly written, so that the closing 0x1A follows whole
// lines only. A channel whose bytes cannot be written is left as it is. Raises nothing that
// is not ignored while an error is being handled, which is when it is called.
// See docs/behaviour.md, "A stop keeps whole lines only".
void CutOutputChannelsToWholeLines();
// The same from inside a fault report: raises nothing, frees and allocates nothing, and calls
// no more than write(2), so that what was handed over before a fault reaches the files. The
// channels stay open and get no closing byte.
void FlushOutputChannelsAfterFault();

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_CHANNELS_H_
