// What play hands the SDK: the gui filled in, only the tracks that sound,
// stable sorts by time; and where the clock of a pattern ends.
#include "pattern/text_writer.hpp"
#include "sdk/playback.hpp"

#include <gtest/gtest.h>

namespace qs {
namespace {

// A sample with only timestamp, signal and max duration set; all other fields keep their defaults.
Sample at(float t, std::uint8_t signal = 0, float max_duration = 1.0f) {
  Sample s;
  s.timestamp = t;
  s.signal_index = signal;
  s.max_duration = max_duration;
  return s;
}

Track track_of(std::vector<Sample> samples) {
  Track t;
  t.samples = std::move(samples);
  return t;
}

// Positional TrackData: solo, muted, lock off, and no id or color.
TrackData flags(bool solo, bool muted) { return TrackData{solo, muted, false, std::nullopt, std::nullopt}; }

TEST(PrepareForPlay, KeepsTheTracksThatSound) {
  struct Case {
    const char* what;
    std::vector<TrackData> gui;
    std::vector<bool> has_samples;
    std::vector<std::uint8_t> kept;  // signal index of each kept track's sample
  } cases[] = {
      {"first muted", {flags(false, true), flags(false, false)}, {true, true}, {1}},
      {"first muted, second empty", {flags(false, true), flags(false, false)}, {true, false}, {}},
      {"a solo track plays whatever its mute says", {flags(true, true), flags(false, false)}, {true, true}, {0}},
      {"a solo track without samples leaves none", {flags(true, false), flags(false, false)}, {false, true}, {}},
      {"two solos", {flags(true, false), flags(true, false), flags(false, false)}, {true, true, true}, {0, 1}},
  };
  for (const auto& c : cases) {
    Pattern p;
    // Track i's single sample carries signal index i, so the signal indices of the kept tracks
    // show which tracks survived; a track without samples is empty.
    for (std::size_t i = 0; i < c.gui.size(); ++i)
      p.tracks.push_back(c.has_samples[i] ? track_of({at(0, static_cast<std::uint8_t>(i))}) : Track{});
    p.gui = GuiData{c.gui};
    auto prepared = prepare_for_play(p);
    std::vector<std::uint8_t> kept;
    for (const auto& t : prepared.tracks) kept.push_back(t.samples.at(0).signal_index);
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(prepared.gui, p.gui) << c.what;  // left as it came
  }
}

TEST(PrepareForPlay, FillsAMissingGuiAndSortsStably) {
  Pattern p;
  // Two samples share 0.5; after sorting they must keep their order (signals 2 then 3), and the
  // sample at 2.0 (signal 1) moves last.
  p.tracks.push_back(track_of({at(2.0f, 1), at(0.5f, 2), at(0.5f, 3)}));
  // Two keyframes share 0.1 and only the second has weight 9, so the order of the weights shows
  // whether the keyframe sort is stable.
  p.tracks.back().samples[0].spat_keyframes = {{0.3f, {}}, {0.1f, {}}, {0.1f, {}}};
  p.tracks.back().samples[0].spat_keyframes[2].weights[0] = 9;
  p.tracks.back().samples[0].volume_keyframes = {{0.2f, 5}, {0.0f, 6}};
  // An empty track, dropped from the prepared tracks.
  p.tracks.push_back(Track{});
  auto prepared = prepare_for_play(p);
  // Only the track with samples is kept.
  ASSERT_EQ(prepared.tracks.size(), 1u);
  const auto& samples = prepared.tracks[0].samples;
  EXPECT_EQ(samples[0].signal_index, 2);
  EXPECT_EQ(samples[1].signal_index, 3);
  EXPECT_EQ(samples[2].signal_index, 1);
  EXPECT_EQ(samples[2].spat_keyframes[0].timestamp, 0.1f);
  EXPECT_EQ(samples[2].spat_keyframes[0].weights[0], 0);
  EXPECT_EQ(samples[2].spat_keyframes[1].weights[0], 9);
  EXPECT_EQ(samples[2].volume_keyframes[0].volume, 6);
  std::string text = pattern_text(prepared);
  // The missing gui is filled with one default entry per original track, two here even though only
  // one track is kept, with lock false and id and color null.
  EXPECT_TRUE(text.ends_with(
      R"("gui":{"tracks":[{"solo":false,"muted":false,"lock":false,"id":null,"color":null},{"solo":false,"muted":false,"lock":false,"id":null,"color":null}]}})"))
      << text;
}

TEST(ClockSpan, EndsAtTheLatestSampleEndOrNever) {
  Pattern p;
  p.tracks.push_back(track_of({at(0.0f, 0, 1.0f), at(0.25f, 0, 0.5f)}));
  // The end is the latest timestamp + max duration: 0 + 1.0 = 1.0 beats 0.25 + 0.5 = 0.75.
  EXPECT_EQ(clock_span(p).end, 1.0f);
  p.tracks.push_back(track_of({at(3.0f, 0, 0.0f)}));  // max duration 0 ends at its start
  EXPECT_EQ(clock_span(p).end, 3.0f);
  // A pattern with no samples ends at 0.
  EXPECT_EQ(clock_span(Pattern{}).end, 0.0f);
  p.tracks[0].samples[1].repeat_count = 0;
  // A repeat count of 0 on any sample makes the whole pattern endless, so the span has no end.
  EXPECT_FALSE(clock_span(p).end);
}

TEST(PrepareForPlayDeathTest, ANanTimestampStopsTheProgram) {
  Pattern p;
  p.tracks.push_back(track_of({at(NAN), at(1.0f)}));
  // Sorting cannot order a NaN timestamp, and the program stops instead of returning an order.
  EXPECT_DEATH(prepare_for_play(p), "Could not compare timestamp");
}

}  // namespace
}  // namespace qs
