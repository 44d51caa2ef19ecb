// Play messages filled from a loaded pattern, byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "pattern_builder.hpp"
#include "protocol/bytes.hpp"

namespace orv {
namespace {

using namespace test;
using protocol::play::Buffer;

// Weights that are 0 everywhere except actuator 0.
Json firstActuator(int value) {
  Json w = uniformWeights(0);
  w[0] = value;
  return w;
}

Buffer filledWith(std::uint8_t v) {
  Buffer b;
  b.fill(v);
  return b;
}

// Returns the bytes of b from index from up to, but not including, to.
std::vector<std::uint8_t> bytes(const Buffer& b, std::size_t from, std::size_t to) {
  return {b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST(PlayMessage, GoldenBytesOfAWeightsSample) {
  Json w = Json::array();
  // Weights 0, 13, ..., 234 and then 250. Every byte differs, and only the last one overflows once
  // the boost is added.
  for (int k = 0; k < 19; ++k) w.push_back(k * 13);
  w.push_back(250);
  Json s = sample({weightsKey(0, w)});
  s["signalIndex"] = 7;
  s["speed"] = 1.5;
  s["repeatCount"] = 2;
  s["preDelay"] = 0.25;
  s["postDelay"] = 0.5;
  s["maxDuration"] = 2;
  s["repeatSpat"] = true;
  s["startCrop"] = 0.125;
  s["stopCrop"] = 1.75;
  auto p = loadClean(onePattern(s));
  ASSERT_TRUE(p);

  Buffer out = filledWith(0xEE);
  PlaySettings settings;
  settings.speed = 2;
  settings.muted = true;
  settings.startOffset = 0.5f;
  settings.boost = 10;
  // 62 = a 36-byte header, one 24-byte key frame (a 4-byte time and 20 bytes), and 2 bytes at the
  // end for the CRC. In general n key frames give a return value of 36 + 24n + 2.
  EXPECT_EQ(p->fillPlayMessage(0, 0, settings, out), 62);

  const std::vector<std::uint8_t> header = {
      0x01, 0xAD, 0xDE, 0x07, 0x64, 0x02, 0x03, 0x01,  // code, sync, signal, volume 100, repeats, flags, 1 key frame
      0x00, 0x00, 0x00, 0x40,                          // maxDuration 2
      0x00, 0x00, 0x80, 0x3E,                          // preDelay 0.25
      0x00, 0x00, 0x00, 0x3F,                          // postDelay 0.5
      0x00, 0x00, 0x40, 0x40,                          // speed 1.5 x 2
      0x00, 0x00, 0x00, 0x3F,                          // start offset 0.5
      0x00, 0x00, 0x00, 0x3E,                          // startCrop 0.125
      0x00, 0x00, 0xE0, 0x3F,                          // stopCrop 1.75
  };
  EXPECT_EQ(bytes(out, 0, 36), header);
  std::vector<std::uint8_t> frame = {0, 0, 0, 0};  // time 0
  // Each stored weight plus the boost of 10; the largest, 18 x 13 + 10 = 244, still fits in a
  // byte.
  for (int k = 0; k < 19; ++k) frame.push_back(static_cast<std::uint8_t>(k * 13 + 10));
  frame.push_back(255);  // 250 + boost 10 saturates
  EXPECT_EQ(bytes(out, 36, 60), frame);
  EXPECT_EQ(bytes(out, 60, 518), std::vector<std::uint8_t>(458, 0xEE));  // later places and the CRC untouched

  // The loaded sample is unchanged by the send: the next one starts from the same header.
  settings = PlaySettings{};
  p->fillPlayMessage(0, 0, settings, out);
  // With default settings the flags byte falls from 0x03 to 0x02, so the extra bit came from the
  // first call's settings and not from the loaded header.
  EXPECT_EQ(out[6], 0x02);
  // The start offset is back to 0, and the speed is back to the sample's own 1.5 rather than 1.5 x
  // 2.
  EXPECT_EQ(bytes(out, 24, 28), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(bytes(out, 20, 24), (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x3F}));  // 1.5
}

TEST(PlayMessage, InterpolatedBytesAreExactWithoutFusedMultiplyAdd) {
  // Keys at 0 and 0.1 s, actuator 0 going from 175 to 0; a volume key at 0.032 s.
  auto p = loadClean(onePattern(sample({weightsKey(0, firstActuator(175)), weightsKey(0.1, uniformWeights(0))},
                                       {volumeKey(0.032, 100)})));
  ASSERT_TRUE(p);
  Buffer out = filledWith(0);
  // Three frames: the two spatial keys plus one at the volume key's time, so 38 + 3 x 24 = 110
  // bytes.
  EXPECT_EQ(p->fillPlayMessage(0, 0, PlaySettings{}, out), 38 + 3 * 24);
  EXPECT_EQ(out[7], 3);
  // The second frame starts at 36 + 24 = 60, and its first four bytes hold its time.
  EXPECT_EQ(bytes(out, 60, 64), (std::vector<std::uint8_t>{0x6F, 0x12, 0x03, 0x3D}));  // 0.032f
  EXPECT_EQ(out[36 + 4], 175);
  // The ratio is 0.032 / 0.1, about 0.32, so 175 + (0 - 175) x 0.32 lands near 119. The lines
  // below show that 119 comes out only when the multiply and the add are rounded separately.
  EXPECT_EQ(out[60 + 4], 119);
  EXPECT_EQ(out[84 + 4], 0);

  // The same arithmetic with the multiply and add fused gives 118: the case tells them apart.
  const float r = (0.032f - 0.0f) / (0.1f - 0.0f);
  const float level = 100.0f * 0.01f;
  EXPECT_EQ(static_cast<int>(std::fma(0.0f - 175.0f, r, 175.0f) * level), 118);
}

TEST(PlayMessage, TrackVolumeTimesEffectVolume) {
  const struct {
    unsigned track;
    float effect;
    std::uint8_t byte;
  } cases[] = {
      {5, 100, 4},     {10, 100, 9},   {100, 100, 100}, {100, 50, 50},
      {100, 1000, 255}, {100, -5, 0}, {100, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // The volume byte at index 4 is the track volume scaled by the effect volume as a percentage,
  // cut to an integer and held to 0..255. So 100 x 50 % gives 50, 100 x 1000 % gives 255, and a
  // negative or NaN effect gives 0. The cut shows in the low cases: 5 and 10 at 100 % give 4 and
  // 9.
  for (const auto& c : cases) {
    Json pat = validPattern();
    pat["tracks"][0]["volume"] = c.track;
    auto p = loadClean(pat);
    ASSERT_TRUE(p);
    Buffer out{};
    PlaySettings settings;
    settings.volume = c.effect;
    p->fillPlayMessage(0, 0, settings, out);
    EXPECT_EQ(out[4], c.byte) << c.track << " x " << c.effect;
  }
}

TEST(PlayMessage, SpeedIsClampedToZeroToHundred) {
  const struct {
    double sample;
    float effect, sent;
  } cases[] = {{60, 2, 100}, {1.5, 2, 3}, {1, -1, 0}, {1, std::numeric_limits<float>::quiet_NaN(), 0}};
  // The speed sent at bytes 20..23 is sample speed x effect speed, held to 0..100. So 60 x 2 = 120
  // is sent as 100, 1.5 x 2 as 3, and a negative or NaN product as 0.
  for (const auto& c : cases) {
    Json pat = validPattern();
    pat["tracks"][0]["samples"][0]["speed"] = c.sample;
    auto p = loadClean(pat);
    ASSERT_TRUE(p);
    Buffer out{};
    PlaySettings settings;
    settings.speed = c.effect;
    p->fillPlayMessage(0, 0, settings, out);
    EXPECT_EQ(protocol::readFloat(&out[20]), c.sent) << c.sample << " x " << c.effect;
  }
}

TEST(PlayMessage, IntegerFieldsKeepTheirLowByte) {
  Json pat = validPattern();
  pat["tracks"][0]["volume"] = 356;  // 0x164
  pat["tracks"][0]["samples"][0]["signalIndex"] = 300;
  pat["tracks"][0]["samples"][0]["repeatCount"] = 257;
  auto p = loadClean(pat);
  ASSERT_TRUE(p);
  // Each stored field keeps its low 8 bits: 356 = 0x164 becomes 0x64, 300 - 256 = 44, and 257 -
  // 256 = 1. loadClean shows that this cut writes no log line.
  EXPECT_EQ(p->sampleAt(0, 0).header.volume, 0x64);
  EXPECT_EQ(p->sampleAt(0, 0).header.signalIndex, 44);
  EXPECT_EQ(p->sampleAt(0, 0).header.repeatCount, 1);
}

TEST(PlayMessage, VicinityBytesAreComputedAtEachSend) {
  auto p = loadClean(onePattern(sample({vicinityKey(0.5, {vicinity({0.1039, -0.06, -0.06}, 100),
                                                           vicinity({-0.1039, 0.06, 0.06}, 40)})})));
  ASSERT_TRUE(p);
  Buffer out{};
  // A vicinity key gives one frame: its time 0.5 is written at 36, and its 20 bytes at 40..59 come
  // from the vicinities' positions and amplitudes.
  EXPECT_EQ(p->fillPlayMessage(0, 0, PlaySettings{}, out), 62);
  std::vector<std::uint8_t> expected(20, 0);
  expected[1] = 100;  // the first vicinity sits on actuator 1
  expected[13] = 40;  // the second on actuator 13
  EXPECT_EQ(bytes(out, 40, 60), expected);
  EXPECT_EQ(protocol::readFloat(&out[36]), 0.5f);

  PlaySettings turned;
  turned.heading = std::numbers::pi_v<float> / 2;
  turned.boost = 10;
  p->fillPlayMessage(0, 0, turned, out);
  // After a quarter turn, actuator 1 no longer sits under the first vicinity and gets only the
  // boost, while actuator 7 now gets more than the boost.
  EXPECT_EQ(out[40 + 1], 10);  // moved away: only the boost
  EXPECT_GT(out[40 + 7], 10);
  // For vicinity keys the stored frame bytes stay 0. The actuator bytes are worked out at each
  // send, so heading and boost do not reach the loaded sample.
  EXPECT_EQ(p->sampleAt(0, 0).keyframes[0].intensities[1], 0);  // stored without the boost

  p->fillPlayMessage(0, 0, PlaySettings{}, out);
  // Default settings give back the first bytes, so nothing from the turned send was kept.
  EXPECT_EQ(bytes(out, 40, 60), expected);
}

TEST(PlayMessage, TwentyKeyframesFillTheWholeMessage) {
  Json spatial = Json::array();
  // Twenty keys 0.05 s apart with weights 0..19, so actuator 0 of the last frame is 19.
  for (int i = 0; i < 20; ++i) spatial.push_back(weightsKey(i * 0.05, uniformWeights(i)));
  auto p = loadClean(onePattern(sample(spatial)));
  ASSERT_TRUE(p);
  Buffer out = filledWith(0xEE);
  // 36 + 20 x 24 + 2 = 518 bytes; the last two, out[516] and out[517], are left unwritten.
  EXPECT_EQ(p->fillPlayMessage(0, 0, PlaySettings{}, out), 518);
  EXPECT_EQ(out[36 + 19 * 24 + 4], 19);
  EXPECT_EQ(out[516], 0xEE);  // the CRC is the sender's
  EXPECT_EQ(out[517], 0xEE);
}

}  // namespace
}  // namespace orv
