// The merge of spatial and volume key frames into one list per sample.

#include <gtest/gtest.h>

#include "pattern_builder.hpp"

namespace orv {
namespace {

using namespace test;
using Bytes = std::array<std::uint8_t, 20>;

// One merged key frame as the tests compare it: its time and its 20 actuator bytes. The defaulted
// == lets a whole vector of frames be checked with one EXPECT_EQ.
struct Frame {
  float time;
  Bytes bytes;
  bool operator==(const Frame&) const = default;
};

// Lets gtest print a Frame when a comparison fails, as {time: b0 b1 ...}. Each byte goes through
// int so it prints as a number, not as a character.
std::ostream& operator<<(std::ostream& os, const Frame& f) {
  os << "{" << f.time << ":";
  for (int b : f.bytes) os << " " << b;
  return os << "}";
}

// Loads a pattern whose only track holds one sample built from the given spatial and volume keys,
// and returns that sample's merged key frames. A failed load returns an empty list; loadClean's
// own expectations have already reported the failure.
std::vector<Frame> framesOf(Json spatial, Json volume) {
  auto p = loadClean(onePattern(sample(std::move(spatial), std::move(volume))));
  if (!p) return {};
  std::vector<Frame> out;
  for (const auto& k : p->sampleAt(0, 0).keyframes) out.push_back({k.timestamp, k.intensities});
  // The header's key frame count must equal the number of merged frames, so a merge that grows the
  // list without updating the count fails here.
  EXPECT_EQ(p->sampleAt(0, 0).header.keyframeCount, out.size());
  return out;
}

Bytes uniform(std::uint8_t v) {
  Bytes b;
  b.fill(v);
  return b;
}

// Returns a copy of b with one actuator's byte set. actuator must lie in 0..19, because std::array
// indexing is unchecked.
Bytes with(Bytes b, int actuator, std::uint8_t v) {
  b[static_cast<std::size_t>(actuator)] = v;
  return b;
}

// uniformWeights(all) with one entry replaced; weightsWith(100, 3, 7) gives twenty 100s with a 7
// at index 3.
Json weightsWith(int all, int actuator, int value) {
  Json w = uniformWeights(all);
  w[static_cast<std::size_t>(actuator)] = value;
  return w;
}

TEST(KeyframeMerge, VolumeKeysAtBothEndsScaleThreeSpatialKeys) {
  // Spatial keys at 0, 0.5, 1; volume 50 at 0 and 100 at 1: the middle key gets 75.
  const Json w = weightsWith(100, 3, 7);
  // The volume times match the first and last spatial times, so the list keeps three frames. The
  // volume at 0.5 is interpolated as (50 + 100) / 2 = 75, and each byte is weight x volume x 0.01
  // cut to an integer.
  auto frames = framesOf({weightsKey(0, w), weightsKey(0.5, w), weightsKey(1.0, w)}, {volumeKey(0, 50), volumeKey(1.0, 100)});
  EXPECT_EQ(frames, (std::vector<Frame>{{0.0f, with(uniform(50), 3, 3)},      // 7 x 50 x 0.01 = 3.5
                                        {0.5f, with(uniform(75), 3, 5)},      // 7 x 75 x 0.01 = 5.25
                                        {1.0f, with(uniform(100), 3, 7)}}));
}

TEST(KeyframeMerge, VolumeKeyBetweenTwoSpatialKeysInterpolatesTheWeights) {
  // With a single volume key the volume is 100 at every time, so the frames at 0 and 1 keep their
  // weights. The new frame at 0.5 takes the halfway weights: (0 + 100) / 2 = 50 for most actuators
  // and (200 + 0) / 2 = 100 for actuator 0.
  auto frames = framesOf({weightsKey(0, weightsWith(0, 0, 200)), weightsKey(1.0, weightsWith(100, 0, 0))},
                         {volumeKey(0.5, 100)});
  EXPECT_EQ(frames, (std::vector<Frame>{{0.0f, with(uniform(0), 0, 200)},
                                        {0.5f, with(uniform(50), 0, 100)},
                                        {1.0f, with(uniform(100), 0, 0)}}));
}

TEST(KeyframeMerge, NoVolumeKeysLeaveTheWeightsAsTheyAre) {
  // With an empty volume array the bytes are the weights exactly as written, 255 included.
  auto frames = framesOf({weightsKey(0, weightsWith(250, 1, 255)), weightsKey(0.25, uniformWeights(3))}, Json::array());
  EXPECT_EQ(frames, (std::vector<Frame>{{0.0f, with(uniform(250), 1, 255)}, {0.25f, uniform(3)}}));
}

TEST(KeyframeMerge, ScalingTruncatesTheFloatProduct) {
  const struct {
    int weight;
    unsigned volume;
    std::uint8_t byte;
  } cases[] = {{100, 100, 100}, {50, 50, 25}, {7, 50, 3}, {255, 1, 2}, {1, 99, 0}, {200, 250, 255}};
  // Each case is weight x volume x 0.01, cut to an integer and capped at 255. For example, 255 x 1
  // gives 2.55, which becomes 2; 1 x 99 gives 0.99, which becomes 0; and 200 x 250 gives 500,
  // which becomes 255.
  for (const auto& c : cases) {
    auto frames = framesOf({weightsKey(0, uniformWeights(c.weight))}, {volumeKey(0, c.volume)});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, uniform(c.byte)) << c.weight << " x " << c.volume;
  }
}

TEST(KeyframeMerge, VolumeKeysOutsideTheSpatialKeysUseTheNearestSpatialKey) {
  // Volume 50 at 0 comes before the only spatial key (0.5); volume 100 at 1 comes after it.
  auto frames = framesOf({weightsKey(0.5, uniformWeights(80))}, {volumeKey(0, 50), volumeKey(1.0, 100)});
  // The single spatial key's weights of 80 hold both before and after it. The volume at 0.5
  // interpolates to 75, so the bytes are 80 x 50 % = 40, 80 x 75 % = 60 and 80 x 100 % = 80.
  EXPECT_EQ(frames, (std::vector<Frame>{{0.0f, uniform(40)}, {0.5f, uniform(60)}, {1.0f, uniform(80)}}));
}

TEST(KeyframeMerge, InterpolatedVolumeIsTruncated) {
  // The volume rises from 0 at time 0 to 100 at time 3. Frames fall at 0 (volume 0, so bytes 0),
  // at the second spatial key 1.0, and at the last volume key 3.0, where the weights hold their
  // last value of 100.
  auto frames = framesOf({weightsKey(0, uniformWeights(100)), weightsKey(1.0, uniformWeights(100))},
                         {volumeKey(0, 0), volumeKey(3.0, 100)});
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1], (Frame{1.0f, uniform(33)}));  // volume 33.33 -> 33
  EXPECT_EQ(frames[2], (Frame{3.0f, uniform(100)}));
}

TEST(KeyframeMerge, EqualTimesAreDecidedOnTheWrittenNumbers) {
  // 0.1 and 0.10000000149011612 are the same 32-bit float but different numbers: two key frames.
  auto frames = framesOf({weightsKey(0.1, uniformWeights(100))}, {volumeKey(static_cast<double>(0.1f), 50)});
  EXPECT_EQ(frames, (std::vector<Frame>{{0.1f, uniform(50)}, {0.1f, uniform(50)}}));
  // When both times are written the same way they are one time, and the keys merge into one frame.
  auto same = framesOf({weightsKey(0.1, uniformWeights(100))}, {volumeKey(0.1, 50)});
  EXPECT_EQ(same, (std::vector<Frame>{{0.1f, uniform(50)}}));
}

TEST(KeyframeMerge, TwentyMergedKeyframesAreAccepted) {
  Json spatial = Json::array(), volume = Json::array();
  for (int i = 0; i < 10; ++i) {
    // Spatial keys fall at 0, 0.1, ..., 0.9 and volume keys halfway between, at 0.05, ..., 0.95.
    // No time is shared, so each key gives its own frame: 10 + 10 = 20.
    spatial.push_back(weightsKey(i * 0.1, uniformWeights(100)));
    volume.push_back(volumeKey(i * 0.1 + 0.05, 100));
  }
  EXPECT_EQ(framesOf(spatial, volume).size(), 20u);
}

// Reads the amplitude of distribution 0 through getDistributionAmplitude's output parameter,
// ignoring its return value.
float amplitudeOf(const IVicinity& v) {
  float a = 0;
  v.getDistributionAmplitude(0, a);
  return a;
}

TEST(KeyframeMerge, VicinityKeysCrossFadeAndTakeTheVolumeIntoTheirAmplitudes) {
  // Spatial keys at 0 (amplitude 100) and 1 (amplitude 50); volume 80 at 0.25.
  const Json near1 = {0.1039, -0.06, -0.06}, near14 = {0.1039, 0.06, 0.06};
  // The single volume key at 0.25 sets the volume to 80 % at every time.
  auto p = loadClean(onePattern(sample({vicinityKey(0, {vicinity(near1, 100)}), vicinityKey(1.0, {vicinity(near14, 50)})},
                                       {volumeKey(0.25, 80)})));
  ASSERT_TRUE(p);
  const TrackSample& s = p->sampleAt(0, 0);
  ASSERT_EQ(s.keyframes.size(), 3u);
  ASSERT_EQ(s.vicinities.size(), 3u);
  EXPECT_EQ(s.keyframes[0].timestamp, 0.0f);
  EXPECT_EQ(s.keyframes[1].timestamp, 0.25f);
  EXPECT_EQ(s.keyframes[2].timestamp, 1.0f);

  ASSERT_EQ(s.vicinities[0].size(), 1u);
  EXPECT_EQ(amplitudeOf(*s.vicinities[0][0]), 80.0f);  // 100 x 80 %
  ASSERT_EQ(s.vicinities[1].size(), 2u);               // the cross-fade holds both keys' vicinities
  // At 0.25 the first key weighs 1 - 0.25 = 0.75 and the second weighs 0.25. So 100 x 0.75 = 75,
  // then x 80 % = 60; and 50 x 0.25 = 12.5, then x 80 % = 10. The expressions follow the float
  // order of operations so the equality can be exact.
  EXPECT_EQ(amplitudeOf(*s.vicinities[1][0]), (80.0f * (100.0f * 0.75f)) * 0.01f);
  EXPECT_EQ(amplitudeOf(*s.vicinities[1][1]), (80.0f * (50.0f * 0.25f)) * 0.01f);
  EXPECT_EQ(s.vicinities[1][0]->position(), s.vicinities[0][0]->position());
  EXPECT_NE(s.vicinities[1][0], s.vicinities[0][0]);  // each key frame owns its vicinities
  ASSERT_EQ(s.vicinities[2].size(), 1u);
  EXPECT_EQ(amplitudeOf(*s.vicinities[2][0]), 40.0f);  // 50 x the last volume, 80 %
}

TEST(KeyframeMerge, VicinityAmplitudesStayWithinZeroToHundred) {
  // 90 at volume 250 gives 225, which is held to 100. The second pattern has no volume keys and
  // keeps 90 as written.
  auto p = loadClean(onePattern(sample({vicinityKey(0, {vicinity({0, 0, 0}, 90)})}, {volumeKey(0, 250)})));
  ASSERT_TRUE(p);
  EXPECT_EQ(amplitudeOf(*p->sampleAt(0, 0).vicinities[0][0]), 100.0f);
  auto unscaled = loadClean(onePattern(sample({vicinityKey(0, {vicinity({0, 0, 0}, 90)})})));
  ASSERT_TRUE(unscaled);
  EXPECT_EQ(amplitudeOf(*unscaled->sampleAt(0, 0).vicinities[0][0]), 90.0f);
}

}  // namespace
}  // namespace orv
