// The pattern document: tracks of placed samples, each with its spatial and
// volume key frames, plus the editor's per-track state; and the file record
// the interface keeps for its current file.
//
// Records are plain values. They enforce no range, order or count beyond the
// twenty weights of a key frame; loading checks ranges, saving and playing
// sort. Fields are declared in the order the writers emit their keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs {

inline constexpr std::size_t actuator_count = 20;

// Intensity per actuator in percent, element i for actuator i.
using Weights = std::array<std::uint8_t, actuator_count>;

struct Keyframe {
  float timestamp = 0;  // signal time from the sample's start, over all repetitions
  Weights weights{};
  bool operator==(const Keyframe&) const = default;
};

struct VolumeKey {
  float timestamp = 0;  // same time base as Keyframe::timestamp
  std::uint8_t volume = 0;
  bool operator==(const VolumeKey&) const = default;
};

struct Sample {
  float timestamp = 0;  // start on the pattern's time line, seconds
  std::uint8_t signal_index = 0;
  float speed = 1;
  std::uint8_t repeat_count = 1;  // 0 repeats until the pattern ends
  float pre_delay = 0;
  float post_delay = 0;
  float max_duration = 0;
  bool repeat_spat = false;
  std::vector<Keyframe> spat_keyframes;
  std::vector<VolumeKey> volume_keyframes;
  float start_crop = 0;  // seconds into the signal; 0 = not cut
  float stop_crop = 0;   // seconds into the signal; 0 = the signal's end
  bool operator==(const Sample&) const = default;
};

struct Track {
  std::optional<std::string> name;
  std::uint8_t volume = 100;
  std::vector<Sample> samples;
  bool operator==(const Track&) const = default;
};

struct TrackData {
  bool solo = false;
  bool muted = false;
  std::optional<bool> lock;
  std::optional<std::int8_t> id;      // the interface's row identifier
  std::optional<std::string> color;   // "bg-[#rrggbb]"
  bool operator==(const TrackData&) const = default;
};

// Entry i belongs to track i of the pattern.
struct GuiData {
  std::vector<TrackData> tracks;
  bool operator==(const GuiData&) const = default;
};

struct Pattern {
  std::vector<Track> tracks;
  std::optional<std::string> description;
  std::optional<std::string> author;
  float duration = 0;
  std::optional<GuiData> gui;
  bool operator==(const Pattern&) const = default;
};

// A file as the interface holds it: its name with extension and, when
// known, the folder that holds it. An empty name means no file yet.
struct FileName {
  std::string file_name;
  std::optional<std::string> parent;
  bool operator==(const FileName&) const = default;
};

}  // namespace qs
