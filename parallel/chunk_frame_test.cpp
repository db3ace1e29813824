// A chunk's frame as it comes through a pipe: in whatever pieces it comes, the start is
// known once the head is there and the message once all of it is; a frame cut short is never
// whole, and a head that claims a length no message has breaks the frame.
#include "parallel/chunk_frame.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parallel/chunk_result.h"

namespace geoshift {
namespace {

using State = ChunkFrameReader::State;

std::string SampleMessage() {
  ChunkResult result;
  result.report.stop = 4567;
  result.report.clean = 1;
  result.output = "Point 139.5 35.3\r\n";
  result.consoleItems = {"Point "};
  return EncodeChunkResult(result);
}

// Feeds frame to reader in pieces of at most piece bytes, as far as its Room() takes them;
// the states after each piece.
std::vector<State> Feed(ChunkFrameReader& reader, MessageBuffers& buffers, std::string_view frame,
                        size_t piece) {
  std::vector<State> states;
  while (!frame.empty() && !reader.Room().empty()) {
    const std::span<char> room = reader.Room();
    const size_t got = std::min({piece, room.size(), frame.size()});
    std::memcpy(room.data(), frame.data(), got);
    frame.remove_prefix(got);
    states.push_back(reader.Filled(got, buffers));
  }
  return states;
}

TEST(ChunkFrame, WhatIsSentComesOutWholeInAnyPieces) {
  const std::string message = SampleMessage();
  const std::string frame = EncodeChunkStart(987654321) + message;
  for (const size_t piece : {size_t{1}, size_t{3}, size_t{16}, size_t{17}, frame.size()}) {
    SCOPED_TRACE(piece);
    MessageBuffers buffers(2);
    ChunkFrameReader reader;
    EXPECT_FALSE(reader.HaveStart());
    const std::vector<State> states = Feed(reader, buffers, frame, piece);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), State::kWhole);
    EXPECT_EQ(std::count(states.begin(), states.end(), State::kWhole), 1);
    EXPECT_TRUE(reader.Room().empty());
    EXPECT_TRUE(reader.HaveStart());
    EXPECT_EQ(reader.start(), 987654321u);
    EXPECT_EQ(reader.Message(), message);
    ChunkResultView view;
    ASSERT_TRUE(DecodeChunkResult(reader.Message(), view));
    EXPECT_EQ(view.output, "Point 139.5 35.3\r\n");
  }
}

TEST(ChunkFrame, TheStartIsKnownOnceTheHeadIsThereAndNoSooner) {
  const std::string frame = EncodeChunkStart(kNoChunkStart) + SampleMessage();
  MessageBuffers buffers;
  ChunkFrameReader reader;
  const std::vector<State> states = Feed(reader, buffers, frame, 1);
  ASSERT_GT(states.size(), 16u);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(states[i], State::kHead) << i;
  EXPECT_EQ(states[15], State::kMessage);
  EXPECT_EQ(reader.start(), kNoChunkStart);
}

TEST(ChunkFrame, AFrameCutShortIsNeverWhole) {
  const std::string frame = EncodeChunkStart(5) + SampleMessage();
  for (size_t cut = 0; cut < frame.size(); ++cut) {
    MessageBuffers buffers;
    ChunkFrameReader reader;
    Feed(reader, buffers, std::string_view(frame).substr(0, cut), 7);
    EXPECT_NE(reader.state(), State::kWhole) << cut;
    EXPECT_EQ(reader.HaveStart(), cut >= 16) << cut;
    EXPECT_FALSE(reader.Room().empty()) << cut;
  }
}

TEST(ChunkFrame, AHeadWithALengthNoMessageHasBreaksTheFrameButGivesItsStart) {
  struct Case {
    uint64_t length;
    State state;
  };
  const Case cases[] = {
      {0, State::kBroken},
      {kLeastMessageBytes - 1, State::kBroken},
      {kLeastMessageBytes, State::kWhole},  // the length word alone: whole, if no result
      {kLeastMessageBytes + 1, State::kMessage},
      {kMostMessageBytes + 1, State::kBroken},
      {UINT64_MAX, State::kBroken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string head = EncodeChunkStart(42);
    head.append(reinterpret_cast<const char*>(&c.length), sizeof c.length);
    MessageBuffers buffers;
    ChunkFrameReader reader;
    const std::vector<State> states = Feed(reader, buffers, head, head.size());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], c.state);
    EXPECT_TRUE(reader.HaveStart());
    EXPECT_EQ(reader.start(), 42u);
    EXPECT_EQ(reader.Room().empty(), c.state != State::kMessage);
  }
}

TEST(MessageBuffers, ABufferGivenBackServesTheNextMessageThatFitsIt) {
  MessageBuffers buffers(1);
  MessageBuffers::Buffer first = buffers.Take(100);
  EXPECT_EQ(first.capacity, 125u);  // a quarter more than asked
  const char* firstBytes = first.bytes.get();
  MessageBuffers::Buffer second = buffers.Take(10);
  EXPECT_EQ(second.capacity, 12u);
  buffers.Give(std::move(first));
  buffers.Give(std::move(second));              // one is kept at most
  EXPECT_EQ(buffers.Take(200).capacity, 250u);  // the one kept is too small
  const MessageBuffers::Buffer again = buffers.Take(125);
  EXPECT_EQ(again.bytes.get(), firstBytes);
  EXPECT_EQ(again.capacity, 125u);
  EXPECT_EQ(buffers.Take(1).capacity, 1u);  // none is kept now
}

}  // namespace
}  // namespace geoshift
