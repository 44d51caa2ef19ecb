// The rules a loaded sample must satisfy, and the completion of the editor
// part.
#include "file/checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace qs {
namespace {

// This is the sample each rule accepts: signal 5 at speed 1, played once, with the other fields as
// constructed.
Sample plain() {
  Sample s;
  s.signal_index = 5;
  s.speed = 1;
  s.repeat_count = 1;
  return s;
}

TEST(SampleRules, EachBoundForASignalOfTwoSeconds) {
  // Speed must lie strictly between 0.01 and 100, so both ends are refused while 0.0101 and 99.99
  // pass, and a NaN speed is not refused. startCrop may equal the 2 s duration, leaving an empty
  // sample, but 2.0001 is refused. stopCrop is allowed up to 2.0009 and refused at 2.002, and a
  // stopCrop of 0.0005 is not compared with startCrop.
  struct Case {
    const char* what;
    void (*change)(Sample&);
    std::optional<std::string> problem;
  } cases[] = {
      {"plain", [](Sample&) {}, std::nullopt},
      {"speed 0.01", [](Sample& s) { s.speed = 0.01f; }, "Speed 0.01 not between 0.01 and 100 for signalIndex 5"},
      {"speed 100", [](Sample& s) { s.speed = 100.0f; }, "Speed 100 not between 0.01 and 100 for signalIndex 5"},
      {"speed 150.5", [](Sample& s) { s.speed = 150.5f; }, "Speed 150.5 not between 0.01 and 100 for signalIndex 5"},
      {"speed inf", [](Sample& s) { s.speed = std::numeric_limits<float>::infinity(); },
       "Speed inf not between 0.01 and 100 for signalIndex 5"},
      {"speed -1", [](Sample& s) { s.speed = -1.0f; }, "Speed -1 not between 0.01 and 100 for signalIndex 5"},
      {"speed 0.0101", [](Sample& s) { s.speed = 0.0101f; }, std::nullopt},
      {"speed 99.99", [](Sample& s) { s.speed = 99.99f; }, std::nullopt},
      {"speed NaN passes", [](Sample& s) { s.speed = std::numeric_limits<float>::quiet_NaN(); }, std::nullopt},
      {"stopCrop 2.0009", [](Sample& s) { s.stop_crop = 2.0009f; }, std::nullopt},
      {"stopCrop 2.002", [](Sample& s) { s.stop_crop = 2.002f; }, "StopCrop bigger than sample duration for signal 5"},
      {"empty sample", [](Sample& s) { s.start_crop = 2.0f; }, std::nullopt},
      {"startCrop beyond", [](Sample& s) { s.start_crop = 2.0001f; }, "StartCrop is bigger than sample duration for signal 5"},
      {"startCrop after stopCrop", [](Sample& s) { s.start_crop = 1.0f; s.stop_crop = 0.5f; },
       "StartCrop is bigger than StopCrop for signal 5"},
      {"stopCrop 0.0005 is not cut", [](Sample& s) { s.start_crop = 1.0f; s.stop_crop = 0.0005f; }, std::nullopt},
      {"key at the limit", [](Sample& s) { s.repeat_count = 2; s.stop_crop = 1.0f; s.spat_keyframes = {{2.001f, {}}}; },
       std::nullopt},
      {"key beyond the limit", [](Sample& s) { s.repeat_count = 2; s.stop_crop = 1.0f; s.spat_keyframes = {{2.002f, {}}}; },
       "keys or volume not in range for sample with singalIndex: 5"},
      {"volume key before the start", [](Sample& s) { s.volume_keyframes = {{-0.1f, 0}}; },
       "keys or volume not in range for sample with singalIndex: 5"},
      {"weight 250", [](Sample& s) { s.spat_keyframes = {{0, {250}}}; }, std::nullopt},
      {"weight 251", [](Sample& s) { s.spat_keyframes = {{0, {0, 251}}}; },
       "keys or volume not in range for sample with singalIndex: 5"},
      {"volume 251", [](Sample& s) { s.volume_keyframes = {{0, 251}}; },
       "keys or volume not in range for sample with singalIndex: 5"},
      {"repeating: key at 1000 s", [](Sample& s) { s.repeat_count = 0; s.spat_keyframes = {{1000.0f, {}}}; }, std::nullopt},
      {"repeating: key at -0.1 s", [](Sample& s) { s.repeat_count = 0; s.spat_keyframes = {{-0.1f, {}}}; },
       "keys or volume not in range for sample with signalIndex: 5"},
      {"repeating: volume 251", [](Sample& s) { s.repeat_count = 0; s.volume_keyframes = {{1.0f, 251}}; },
       "keys or volume not in range for sample with signalIndex: 5"},
      {"key time NaN", [](Sample& s) { s.spat_keyframes = {{std::numeric_limits<float>::quiet_NaN(), {}}}; },
       "keys or volume not in range for sample with singalIndex: 5"},
  };
  // For keys, with stopCrop 1.0 and two repeats, 2.001 s passes and 2.002 s does not. With
  // repeat_count 0, a key at 1000 s passes, but negative times, weights or volumes above 250 and
  // NaN times are still refused.
  for (const auto& c : cases) {
    Sample s = plain();
    c.change(s);
    EXPECT_EQ(check_sample(s, 2.0f), c.problem) << c.what;
  }
}

// Samples are checked track by track in order, and the first failure is reported. bad_speed leads
// track 1 until bad_index is appended to track 0, and index 203, the catalogue's last, passes.
TEST(SampleRules, TheFirstBadSampleInTrackOrderIsNamed) {
  Pattern p;
  p.tracks.resize(2);
  Sample good = plain(), bad_index = plain(), bad_speed = plain();
  bad_index.signal_index = 204;
  bad_speed.speed = 0;
  p.tracks[0].samples = {good, good};
  p.tracks[1].samples = {bad_speed, bad_index};
  EXPECT_EQ(check_samples(p), "Speed 0 not between 0.01 and 100 for signalIndex 5");
  p.tracks[0].samples.push_back(bad_index);
  EXPECT_EQ(check_samples(p), "Index unknown 204");
  bad_index.signal_index = 203;
  p.tracks[0].samples.back() = bad_index;
  p.tracks[1].samples = {good};
  EXPECT_EQ(check_samples(p), std::nullopt);
}

// `tracks` tracks; a `gui` only when `ids` is given, one entry per element
// (none: an entry without id).
Pattern rows(std::size_t tracks, std::optional<std::vector<std::optional<std::int8_t>>> ids = std::nullopt) {
  Pattern p;
  p.tracks.resize(tracks);
  if (ids) {
    p.gui = GuiData{};
    for (auto id : *ids) p.gui->tracks.push_back(TrackData{false, false, std::nullopt, id, std::nullopt});
  }
  return p;
}

// Consecutive ids from first, narrowed to int8; ids_from(-128, 256) covers every value from -128
// to 127 once.
std::vector<std::optional<std::int8_t>> ids_from(int first, std::size_t count) {
  std::vector<std::optional<std::int8_t>> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(static_cast<std::int8_t>(first + static_cast<int>(i)));
  return ids;
}

TEST(RowIds, EveryRowNeedsAnIdOfItsOwnThatAnI8HoldsWhateverTheShape) {
  using Ids = std::vector<std::optional<std::int8_t>>;
  // A track's row id is its entry's id, or its position when the entry has no id or there is none.
  // So Ids{2} on three tracks gives 2, 1, 2, and 128 tracks without gui pass while 129 fail. More
  // than 256 tracks is reported before any id, a repeat names the later and earlier track, and
  // entries past the last track are not checked.
  const std::optional<std::int8_t> none;
  Ids all_256 = ids_from(-128, 256);
  Ids zeros(3, std::int8_t{0});
  Ids then_none = ids_from(-128, 128);
  then_none.push_back(none);
  struct Case {
    const char* shape;
    Pattern pattern;
    std::optional<std::string> problem;
  } cases[] = {
      {"no gui, 128 tracks", rows(128), std::nullopt},
      {"no gui, 129 tracks", rows(129), "track 128 has no id and its position does not fit an i8"},
      {"no gui, 20000 tracks", rows(20000), "Too many tracks: 20000, at most 256"},
      {"every id of an i8", rows(256, all_256), std::nullopt},
      {"one track more than the ids", rows(257, all_256), "Too many tracks: 257, at most 256"},
      {"all ids 0", rows(3, zeros), "track 1 repeats the row id 0 of track 0"},
      {"an id repeated further on", rows(4, Ids{4, 1, 2, 4}), "track 3 repeats the row id 4 of track 0"},
      {"a missing id is the position", rows(3, Ids{none, none, 7}), std::nullopt},
      {"a position taken by an id", rows(2, Ids{1, none}), "track 1 repeats the row id 1 of track 0"},
      {"fewer entries than tracks", rows(3, Ids{-1}), std::nullopt},
      {"fewer entries, a later position taken", rows(3, Ids{2}), "track 2 repeats the row id 2 of track 0"},
      {"one entry for 200 tracks", rows(200, Ids{-5}), "track 128 has no id and its position does not fit an i8"},
      {"an entry without id at 128", rows(129, then_none),
       "track 128 has no id and its position does not fit an i8"},
      {"more entries than tracks, repeated beyond them", rows(1, Ids{0, 0, 0}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(check_row_ids(c.pattern), c.problem) << c.shape;
}

TEST(GuiCompletion, FillsLockAndIdOrMakesOneEntryPerTrack) {
  Pattern p;
  p.tracks.resize(3);
  // Without a gui, completion makes one entry per track with the third field false and no id.
  EXPECT_EQ(complete_gui(p), std::nullopt);
  ASSERT_TRUE(p.gui);
  EXPECT_EQ(p.gui->tracks, std::vector<TrackData>(3, TrackData{false, false, false, std::nullopt, std::nullopt}));

  // For existing entries, an empty third field becomes false and a missing id becomes the entry's
  // position, so entry 0 gets id 0. Set values and the last field stay as they were.
  p.gui->tracks = {{true, false, std::nullopt, std::nullopt, "c"}, {false, true, true, -5, std::nullopt},
                   {false, false, std::nullopt, std::nullopt, std::nullopt}, {false, false, std::nullopt, std::nullopt, std::nullopt}};
  EXPECT_EQ(complete_gui(p), std::nullopt);
  EXPECT_EQ(p.gui->tracks[0], (TrackData{true, false, false, 0, "c"}));
  EXPECT_EQ(p.gui->tracks[1], (TrackData{false, true, true, -5, std::nullopt}));
  EXPECT_EQ(p.gui->tracks[3].id, 3);  // entries are not paired with tracks here

  // 129 entries sharing id 1 complete without error, since repeats are not checked here. Once
  // entry 128 loses its id, its position does not fit an int8.
  p.gui->tracks.assign(129, TrackData{false, false, std::nullopt, 1, std::nullopt});
  EXPECT_EQ(complete_gui(p), std::nullopt);
  p.gui->tracks[128].id.reset();
  EXPECT_EQ(complete_gui(p), "gui track 128 has no id and its position does not fit an i8");
}

}  // namespace
}  // namespace qs
