#pragma once
// A sample's `spatKeyframes` and `volumeKeyframes` as the pattern reader
// gathered them from the text, and their reading into the sample's merged key
// frames, in weights mode or vicinity mode (chosen by the first spatial key
// frame).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pattern/json_scanner.hpp"
#include "pattern/track_sample.hpp"
#include "spatial/parse_vicinity.hpp"

namespace orv {

// The log lines of a refusal, each with its tag (none: a silent refusal).
struct Refusal {
  struct Line {
    const char* tag;
    std::string text;
  };
  std::vector<Line> lines;
  void add(const char* tag, std::string text) { lines.push_back({tag, std::move(text)}); }
};

// A value that must be an array: whether it was one and how many elements it
// held (the reader keeps the elements it needs).
struct ArrayShape {
  bool present = false;
  bool array = false;
  std::size_t count = 0;
  bool nonEmptyArray() const { return array && count > 0; }
};

struct WeightsText : ArrayShape {
  bool allNumbers = true;  // every one of the first 20 entries a number or boolean
  std::array<std::uint8_t, kActuatorCount> bytes{};
};

struct VicinitiesText : ArrayShape {
  bool allValid = true;  // every entry a vicinity object
  std::vector<VicinityNumbers> entries;
};

struct SpatialKeyText {
  bool object = false;
  pattern_text::Scalar timestamp;
  WeightsText weights;
  VicinitiesText vicinities;
};

struct VolumeKeyText {
  pattern_text::Scalar timestamp;
  pattern_text::Scalar volume;
};

// Only the first 20 keys are kept: an array of more is refused by its size.
struct KeyListText : ArrayShape {
  std::vector<SpatialKeyText> spatial;
  std::vector<VolumeKeyText> volume;
};

// `spatial` is a non-empty array and `volume` an array. Fills the sample's key
// frames, vicinity lists and header byte 7; on a refusal adds its line (tag
// "Track") and returns false, the sample's key frames then hold nothing useful.
bool readKeyframes(const KeyListText& spatial, const KeyListText& volume, TrackSample& sample, Refusal& refusal);

}  // namespace orv
