// A chunk's result as its process sends it: what is encoded is what is decoded, and a
// message cut short or run on is never taken for a result.
#include "parallel/chunk_result.h"

#include <string>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

using namespace std::literals;

// Gives nearly every part of a result a value of its own, so that a field dropped or swapped on
// the way shows up. Leading run 0 stays untouched, to show that an unused run keeps its
// kNoStretch.
ChunkResult Sample() {
  ChunkResult result;
  result.report.start = 123;
  result.report.stop = 4567;
  result.report.lines = 89;
  result.report.clean = 1;
  result.report.startColumn = 0;
  // Set together with output below, though SendResult fills one or the other: the encoding has to
  // carry both independently.
  result.report.slotBytes = 1 << 20;
  result.report.objectCounts[0] = 3;
  result.report.objectCounts[6] = 7;
  result.report.unmoved[4] = 2;
  result.report.outputFrom = 5;
  result.report.outputBytes = 11;
  result.report.leading[1] = PointRunReport{.start = 10,
                                            .stop = 40,
                                            .lines = 3,
                                            .outputFrom = 0,
                                            .outputBytes = 2,
                                            .written = {},
                                            .read = {}};
  result.report.leading[1].read.Take(151.5, 20.25);
  result.report.trailing[3].start = 77;
  // The two points share no corner: the least x and greatest y come from this one, the greatest x
  // and least y from the next, giving -139.5 to 140.75 and -0.5 to 35.25.
  result.report.written.Take(-139.5, 35.25);
  result.report.written.Take(140.75, -0.5);
  result.report.read.Take(120.5, 50.75);
  // The s suffix keeps the length, 44 bytes with the NUL and the byte after it; a plain literal
  // would end at the NUL.
  result.output = "Region  1\r\n  1\r\n 139.5000000  35.3000000\r\n\0\x1a"s;
  result.consoleItems = {"Region ", "", "Text "};
  return result;
}

TEST(ChunkResult, WhatIsEncodedIsDecoded) {
  const ChunkResult sample = Sample();
  const std::string message = EncodeChunkResult(sample);
  // The length counts its own 8 bytes too.
  EXPECT_EQ(ChunkMessageLength(message.data()), message.size());
  // Its output and console items point into message, which must outlive it.
  ChunkResultView view;
  ASSERT_TRUE(DecodeChunkResult(message, view));
  EXPECT_EQ(view.report.start, 123u);
  EXPECT_EQ(view.report.stop, 4567u);
  EXPECT_EQ(view.report.lines, 89u);
  EXPECT_EQ(view.report.clean, 1u);
  EXPECT_EQ(view.report.slotBytes, 1u << 20);
  EXPECT_EQ(view.report.objectCounts[0], 3u);
  EXPECT_EQ(view.report.objectCounts[6], 7u);
  EXPECT_EQ(view.report.unmoved[4], 2);
  EXPECT_EQ(view.report.outputFrom, 5u);
  EXPECT_EQ(view.report.outputBytes, 11u);
  EXPECT_EQ(view.report.leading[0].start, kNoStretch);
  EXPECT_EQ(view.report.leading[1].stop, 40u);
  EXPECT_EQ(view.report.leading[1].lines, 3u);
  EXPECT_EQ(view.report.leading[1].outputBytes, 2u);
  EXPECT_EQ(view.report.trailing[3].start, 77u);
  EXPECT_EQ(view.report.written.minX(), -139.5);
  EXPECT_EQ(view.report.written.minY(), -0.5);
  EXPECT_EQ(view.report.written.maxX(), 140.75);
  EXPECT_EQ(view.report.written.maxY(), 35.25);
  EXPECT_EQ(view.report.read.minX(), 120.5);
  EXPECT_EQ(view.report.read.maxY(), 50.75);
  EXPECT_EQ(view.report.leading[1].read.maxX(), 151.5);
  EXPECT_EQ(view.report.leading[1].read.minY(), 20.25);
  EXPECT_EQ(view.output, sample.output);
  // Asserted, since the indexing below needs three items; the empty one must keep its place.
  ASSERT_EQ(view.consoleItems.size(), 3u);
  EXPECT_EQ(view.consoleItems[0], "Region ");
  EXPECT_EQ(view.consoleItems[1], "");
  EXPECT_EQ(view.consoleItems[2], "Text ");
}

TEST(ChunkResult, AMessageCutShortOrRunOnIsNoResult) {
  const std::string message = EncodeChunkResult(Sample());
  ChunkResultView view;
  // Starts at 0, where not even the 8 length bytes are there, and stops one byte short of the
  // whole.
  for (size_t cut = 0; cut < message.size(); ++cut) {
    EXPECT_FALSE(DecodeChunkResult(std::string_view(message).substr(0, cut), view)) << cut;
  }
  EXPECT_FALSE(DecodeChunkResult(message + "x", view));
  // A length inside that claims more than the message holds.
  std::string lying = message;
  // The first byte after the message length and the report belongs to the output's length: as its
  // low byte, 0x7f makes 44 into 127, more than is left. The outer length still matches, so only
  // the inner check can refuse it; a much longer sample could make 127 fit.
  lying[8 + sizeof(ChunkReport)] = '\x7f';
  EXPECT_FALSE(DecodeChunkResult(lying, view));
}

}  // namespace
}  // namespace geoshift
