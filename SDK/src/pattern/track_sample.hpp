#pragma once
// The loaded form of a pattern's samples: each already holds the header of
// its play message and its merged key frames.

#include <memory>
#include <vector>

#include "protocol/play_message.hpp"
#include "spatial/vicinity.hpp"

namespace orv {

using VicinityList = std::vector<std::shared_ptr<IVicinity>>;

struct TrackSample {
  float timestamp = 0.0f;  // seconds on the pattern's time line
  protocol::play::Header header;
  std::vector<protocol::play::Keyframe> keyframes;
  // For a vicinity sample, one list per key frame whose weights give the key
  // frame's bytes at each send; empty for a weights sample.
  std::vector<VicinityList> vicinities;
};

struct Track {
  std::vector<TrackSample> samples;
};

}  // namespace orv
