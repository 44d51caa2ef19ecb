#pragma once
// Reading a sample's `spatKeyframes` and `volumeKeyframes` into its merged
// key frames, in weights mode or vicinity mode (chosen by the first spatial
// key frame).

#include <nlohmann/json.hpp>

#include "pattern/track_sample.hpp"

namespace orv::reference {

// `spatial` is a non-empty array and `volume` an array. Fills the sample's key
// frames, vicinity lists and header byte 7; on a refusal logs its line (tag
// "Track") and returns false, the sample's key frames then hold nothing useful.
bool readKeyframes(const nlohmann::json& spatial, const nlohmann::json& volume, TrackSample& sample);

}  // namespace orv::reference
