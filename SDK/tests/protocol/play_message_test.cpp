/*
 * Writes a play message header and keyframes into a 518-byte play::Buffer, sets its CRC, and
 * checks the result against fixed bytes and by reading it back. keyframeOffset places keyframe i,
 * and indices outside 0 to 19 write nothing.
 */
#include "protocol/play_message.hpp"

#include <gtest/gtest.h>

#include "hex.hpp"

namespace {

namespace play = orv::protocol::play;
using orv::test::toHex;

// Sets every header field, with distinct values, so that a field written to the wrong offset shows
// in the golden bytes.
play::Header sampleHeader() {
  play::Header h;
  h.signalIndex = 17;
  h.volume = 80;
  h.repeatCount = 2;
  h.flags = play::kFlagRepeatSpat | play::kFlagMuted;
  h.keyframeCount = 2;
  h.maxDuration = 1.5f;
  h.preDelay = 0.25f;
  h.postDelay = 0.5f;
  h.speed = 2.0f;
  h.startOffset = 0.125f;
  h.startCrop = 0.1f;
  h.stopCrop = 0.9f;
  return h;
}

TEST(PlayMessage, GoldenBytesOfHeaderKeyframesAndCrc) {
  play::Buffer m{};
  play::writeHeader(m, sampleHeader());
  play::Keyframe first, second;
  second.timestamp = 0.75f;
  for (int i = 0; i < 20; ++i) {
    first.intensities[i] = static_cast<std::uint8_t>(i * 5);
    second.intensities[i] = static_cast<std::uint8_t>(255 - i);
  }
  play::writeKeyframe(m, 0, first);
  play::writeKeyframe(m, 1, second);
  orv::protocol::setCrc(m.data(), m.size());

  // The first 36 bytes are the header, through stopCrop.
  EXPECT_EQ(toHex(std::vector<std::uint8_t>(m.begin(), m.begin() + 36)),
            "01adde11500203020000c03f0000803e0000003f000000400000003ecdcccc3d6666663f");
  // Bytes 60 to 84 hold the second keyframe: its timestamp, then the intensities 255 down to 236.
  EXPECT_EQ(toHex(std::vector<std::uint8_t>(m.begin() + 60, m.begin() + 84)),
            "0000403ffffefdfcfbfaf9f8f7f6f5f4f3f2f1f0efeeedec");
  // The CRC covers bytes 0 to 515 and is stored low byte first at 516 and 517.
  EXPECT_EQ(m[516], 0xC1);
  EXPECT_EQ(m[517], 0x91);
  // Keyframe slots beyond keyframeCount stay zero up to the CRC.
  for (std::size_t i = play::keyframeOffset(2); i < 516; ++i) ASSERT_EQ(m[i], 0) << i;
}

TEST(PlayMessage, ReadsBackWhatItWrote) {
  play::Buffer m{};
  play::writeHeader(m, sampleHeader());
  const play::Header h = play::readHeader(m.data());
  EXPECT_EQ(h.signalIndex, 17);
  EXPECT_EQ(h.keyframeCount, 2);
  EXPECT_EQ(h.stopCrop, 0.9f);
  play::Keyframe last;
  last.timestamp = 3.5f;
  last.intensities[19] = 9;
  play::writeKeyframe(m, 19, last);
  EXPECT_EQ(play::readKeyframe(m.data(), 19).intensities[19], 9);
  EXPECT_EQ(play::readKeyframe(m.data(), 19).timestamp, 3.5f);
  // Keyframe 19 ends exactly where the CRC begins, so twenty keyframes fill the message.
  EXPECT_EQ(play::keyframeOffset(19) + 24, 516u);
}

TEST(PlayMessage, KeyframeIndexOutsideTheMessageWritesNothing) {
  play::Buffer m{};
  play::Keyframe k;
  k.timestamp = 1.0f;
  k.intensities.fill(7);
  // Index 20 is one past the last keyframe, and -1 is below the first.
  play::writeKeyframe(m, 20, k);
  play::writeKeyframe(m, -1, k);
  for (std::uint8_t b : m) ASSERT_EQ(b, 0);
}

}  // namespace
