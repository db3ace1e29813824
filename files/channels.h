#ifndef GEOSHIFT_FILES_CHANNELS_H_
#define GEOSHIFT_FILES_CHANNELS_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/error_numbers.h"
#include "core/line_position.h"
#include "core/run_state.h"
#include "files/output_buffer.h"

namespace geoshift {

enum class ChannelMode { kInput, kOutput };

// Numbered text-file channels 1 to 255 (0 is the console and never opened here).
void OpenChannel(std::string_view name, ChannelMode mode, uint16_t sharing, uint16_t channel);
// The next line without its line end, into line (its old bytes replaced).
void ReadLine(uint16_t channel, std::string& line);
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

namespace channel_detail {
struct ChannelRecord;
}  // namespace channel_detail

// The same hand-over for an item formed in place, in two steps: ReserveChannelOutput gives
// room for at most count bytes at the end of the channel's gathered output, and
// CommitChannelOutput hands over the first `used` of them, with every effect and failure
// of WriteToChannel of those bytes. A refused channel (not open, not open for output, no
// memory) is raised by the reservation, which then gives no room. Items formed one after
// the other in the same room are handed over by one commit each, in order, the first
// ones telling how many bytes were formed after theirs (room.bytes is not looked at, and
// flushed counts for the first commit only).
struct ChannelOutputRoom {
  char* bytes = nullptr;                 // null when refused
  LinePosition* linePosition = nullptr;  // the channel's, for the print's column
  channel_detail::ChannelRecord* record = nullptr;
  bool flushed = false;  // the gathered bytes were written to make room
};
ChannelOutputRoom ReserveChannelOutput(uint16_t channel, size_t count, LocationCode printLocation);
void CommitChannelOutput(const ChannelOutputRoom& room, size_t used, LocationCode printLocation,
                         size_t formedAfter = 0);
// A reservation of at most this many bytes never writes the buffer out sooner than its
// hand-overs would.
inline constexpr size_t kQuickOutputRoom = 64;
// Closes the listed channels; an empty list closes every open channel. Output channels
// receive their closing 0x1A.
void CloseChannels(std::initializer_list<uint16_t> channels = {});

// For the print statements: whether a file is open on the channel, and its line position
// (kept in the channel's record). Valid only for an open channel.
LinePosition& ChannelLinePosition(uint16_t channel);

namespace channel_detail {
// The record open on each channel number, or null; constant-initialised, and read inline by
// the tests above, which every printed item of a conversion makes.
inline constinit ChannelRecord* channelTable[256] = {};

// What a hand-over to an output channel changes, kept apart from the rest of its record so
// that the quick hand-over below can reach it inline.
struct OutputSide {
  OutputBuffer pending;                  // handed over, not yet written
  LocationCode pendingLocation = 0;      // the print whose hand-over came last
  uint16_t pendingStatement = 0;         // and the statement it belongs to
  LinePosition* linePosition = nullptr;  // the record's, for the print's column
};
// The output side of each channel open for output, or null (input channels, closed ones).
inline constinit OutputSide* outputTable[256] = {};
}  // namespace channel_detail

inline bool IsChannelOpen(uint16_t channel) {
  return channel >= 1 && channel < 256 && channel_detail::channelTable[channel] != nullptr;
}

// The quick case of ReserveChannelOutput and its commits, inline for the point line of every
// map point: a channel open for output whose gathered bytes and count more stay below the
// size at which the buffer is written out. There the reservation finds its room without
// writing anything out, and commits of at most count bytes in all write nothing out either,
// so a hand-over comes to CommitQuickOutput. Null in every other case, which goes the way of
// ReserveChannelOutput.
// See docs/behaviour.md, "Output is written in blocks".
inline constexpr size_t kOutputBufferSize = 65536;  // gathered bytes that are written out
inline channel_detail::OutputSide* QuickChannelOutput(uint16_t channel, size_t count) {
  channel_detail::OutputSide* const output =
      channel < 256 ? channel_detail::outputTable[channel] : nullptr;
  if (output == nullptr || output->pending.size() + count >= kOutputBufferSize) return nullptr;
  return output;
}
// Hands over the `used` bytes formed at output.pending.Tail(), within the count of the
// QuickChannelOutput that gave output, with every effect of CommitChannelOutput of them.
inline void CommitQuickOutput(channel_detail::OutputSide& output, size_t used,
                              LocationCode printLocation) {
  output.pending.Add(used);
  output.pendingLocation = printLocation;
  output.pendingStatement = TheRunState().statementNumber;
}

// Empties every output channel's buffer into its file: before any wait, report, fault,
// close or end, and at least every 0.2 s while a conversion runs.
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
