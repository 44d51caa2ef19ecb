/*
 * Feeds byte streams into FrameReassembler in chunks of varying size and drains next() until it
 * reports NeedMore. next() yields either a whole frame copied into the caller's buffer, or Invalid
 * with the number of bytes it discarded. Frame length comes from the answer code, so unknown
 * codes, bad CRCs and frames that cannot finish are skipped without losing the frame that follows.
 */
#include "protocol/reassembler.hpp"

#include <gtest/gtest.h>

#include "hex.hpp"
#include "protocol/frames.hpp"

namespace {

using orv::protocol::FrameReassembler;
using orv::test::fromHex;
using orv::test::toHex;
using Result = FrameReassembler::Result;

// A status push, a serial answer and a play answer, each with a valid CRC.
const std::string kStatus = "a0adde41000002c0d2b8";
const std::string kSerial = "88adde78563412414e";
const std::string kPlay = "81adde0441000002c03eed";

// Builds a valid 105-byte version answer whose text is 99 copies of `fill` ended by the zero at
// byte 102.
std::vector<std::uint8_t> version(char fill) {
  std::vector<std::uint8_t> f(105, static_cast<std::uint8_t>(fill));
  f[0] = 0x89;
  f[1] = 0xAD;
  f[2] = 0xDE;
  f[102] = 0;
  orv::protocol::setCrc(f.data(), f.size());
  return f;
}

// Feeds `bytes` in pieces of `chunk` and collects every result but NeedMore.
std::vector<std::string> run(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
  // One reassembler holds partial frames across calls to feed.
  FrameReassembler r;
  std::vector<std::string> out;
  // kLongestAnswer is large enough for any answer, so next() can always copy a whole frame.
  std::uint8_t frame[orv::protocol::kLongestAnswer];
  for (std::size_t i = 0; i < bytes.size(); i += chunk) {
    r.feed(bytes.data() + i, std::min(chunk, bytes.size() - i));
    // A single feed may complete several frames, so next() is called until NeedMore.
    for (auto next = r.next(frame); next.result != Result::NeedMore; next = r.next(frame)) {
      if (next.result == Result::Frame)
        out.push_back(toHex(std::vector<std::uint8_t>(frame, frame + next.length)));
      else
        out.push_back("invalid:" + std::to_string(next.length));
    }
  }
  return out;
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Reassembler, FramesComeOutWholeWhateverTheReadSizes) {
  const auto v = version('q');
  const auto stream = concat({fromHex(kStatus), v, fromHex(kSerial), fromHex(kPlay)});
  const std::vector<std::string> expected = {kStatus, toHex(v), kSerial, kPlay};
  // Chunk sizes range from single bytes to more than the whole stream, so frames get split at
  // every kind of boundary.
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 10u, 64u, 105u, 200u, 1000u}) EXPECT_EQ(run(stream, chunk), expected) << chunk;
}

TEST(Reassembler, PartialFrameWaitsForTheRest) {
  FrameReassembler r;
  std::uint8_t frame[105];
  const auto serial = fromHex(kSerial);
  // Four bytes hold the code and sync word but not the whole nine-byte frame.
  r.feed(serial.data(), 4);
  EXPECT_EQ(r.next(frame).result, Result::NeedMore);
  r.feed(serial.data() + 4, serial.size() - 4);
  const auto next = r.next(frame);
  EXPECT_EQ(next.result, Result::Frame);
  EXPECT_EQ(next.length, 9u);
  // A completed frame leaves nothing behind in the buffer.
  EXPECT_EQ(r.buffered(), 0u);
}

TEST(Reassembler, NoiseBeforeAFrameIsReportedOnceThenTheFrameFollows) {
  const auto stream = concat({fromHex("0790ffff12"), fromHex(kSerial)});
  // 0x07 and 0x90 are not answer codes, so all five noise bytes before the serial answer are
  // reported as one Invalid of length 5.
  EXPECT_EQ(run(stream, 100), (std::vector<std::string>{"invalid:5", kSerial}));
}

TEST(Reassembler, FrameWithABadCrcIsDroppedAndTheNextOneSurvives) {
  auto bad = fromHex(kStatus);
  // Flipping the last CRC byte makes the CRC check fail.
  bad.back() ^= 0xFF;
  const auto stream = concat({bad, fromHex(kPlay)});
  // The whole ten-byte frame is discarded at once, whether it arrives in one piece or one byte at
  // a time.
  EXPECT_EQ(run(stream, 100), (std::vector<std::string>{"invalid:10", kPlay}));
  EXPECT_EQ(run(stream, 1), (std::vector<std::string>{"invalid:10", kPlay}));
}

TEST(Reassembler, NoiseThatLooksLikeALongFrameDoesNotHoldBackACompleteOne) {
  // 0x89 announces 105 bytes; the serial answer behind it is complete.
  const auto stream = concat({fromHex("89"), fromHex(kSerial)});
  // Waiting for the 105 bytes that 0x89 announces would hold back the complete serial answer; only
  // the lone 0x89 byte is discarded.
  EXPECT_EQ(run(stream, 100), (std::vector<std::string>{"invalid:1", kSerial}));
}

TEST(Reassembler, StreamOfOnlyNoiseLeavesNothingBuffered) {
  FrameReassembler r;
  const auto noise = fromHex("000102030405");
  r.feed(noise.data(), noise.size());
  std::uint8_t frame[105];
  // All six bytes are discarded as a single Invalid.
  EXPECT_EQ(r.next(frame).result, Result::Invalid);
  EXPECT_EQ(r.buffered(), 0u);
  EXPECT_EQ(r.next(frame).result, Result::NeedMore);
}

}  // namespace
