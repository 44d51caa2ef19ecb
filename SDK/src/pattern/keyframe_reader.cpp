/*
 * Turns one sample's parsed spatial and volume key lists into play key frames. readSpatialKeys and
 * readVolumeKeys check each key and gather pointers and timestamps into Keys. mergeKeyframes then
 * decides the steps, and each step becomes either 20 intensity bytes (weights mode) or a fresh
 * vicinity list (vicinity mode). Every refusal adds a message to the Refusal and returns false
 * before the sample is touched.
 */
#include "pattern/keyframe_reader.hpp"

#include <algorithm>
#include <cstdint>

#include "pattern/keyframe_merge.hpp"
#include "pattern/saturate.hpp"

namespace orv {
namespace {

using Intensities = std::array<std::uint8_t, kActuatorCount>;

enum class Mode { Weights, Vicinities };

// Returns false so that callers can refuse and return in one statement.
bool refuse(Refusal& r, const char* text) {
  r.add("Track", text);
  return false;
}

bool refuseForm(Refusal& r, Mode mode) {
  r.add("Track", std::string("Incorrect opn: invalid data in spatialization or volume arrays. 'timestamp' should be a "
                             "float, 'volume' an integer and '") +
                     (mode == Mode::Weights ? "weights" : "vicinities") + "' arrays cannot be empty.");
  return false;
}

// times and whichever of weights or vicinities the mode uses are parallel by index, and
// MergeStep::spatial and previous index into them. The pointers refer into the parsed text, which
// outlives Keys within readKeyframes.
struct Keys {
  std::vector<MergeKey> times;
  std::vector<const Intensities*> weights;         // weights mode
  std::vector<const VicinitiesText*> vicinities;  // vicinity mode
  std::vector<MergeVolumeKey> volumes;
};

bool readSpatialKeys(const KeyListText& spatial, Mode mode, Keys& keys, Refusal& r) {
  for (const SpatialKeyText& key : spatial.spatial) {
    const ArrayShape& list = mode == Mode::Weights ? static_cast<const ArrayShape&>(key.weights) : key.vicinities;
    if (!key.object || !key.timestamp.isNumber() || !list.nonEmptyArray()) return refuseForm(r, mode);
    keys.times.push_back({key.timestamp.as<double>(), key.timestamp.as<float>()});
    if (mode == Mode::Weights) {
      if (key.weights.count != kActuatorCount || !key.weights.allNumbers)
        return refuse(r, "Incorrect opn: each 'weights' array should hold 20 numbers.");
      keys.weights.push_back(&key.weights.bytes);
      continue;
    }
    if (!key.vicinities.allValid)
      return refuse(r,
                    "Incorrect opn: invalid data in 'vicinities'. 'position' should be an array of 3 float, "
                    "'orientation' an array of 4 float, 'scale' be an array of 3 float, and 'amplitude' be an "
                    "integer.");
    keys.vicinities.push_back(&key.vicinities);
  }
  return true;
}

bool readVolumeKeys(const KeyListText& volume, Mode mode, Keys& keys, Refusal& r) {
  for (const VolumeKeyText& key : volume.volume) {
    if (!key.timestamp.isNumber() || !key.volume.isUnsigned()) return refuseForm(r, mode);
    const std::uint64_t raw = key.volume.u;
    // Only non-negative integers pass the check above; larger values are clamped, so 5000000000
    // becomes INT32_MAX.
    const auto level = static_cast<std::int32_t>(std::min<std::uint64_t>(raw, INT32_MAX));
    keys.volumes.push_back({key.timestamp.as<double>(), key.timestamp.as<float>(), level});
  }
  return true;
}

// Weights mode: the bytes are computed once, here.
Intensities weightBytes(const MergeStep& step, const Keys& keys) {
  const Intensities& next = *keys.weights[static_cast<std::size_t>(step.spatial)];
  // An unscaled step arises only when there are no volume keys, and the merge never sets previous
  // for such a step, so the raw weights are used.
  if (!step.scaled) return next;
  Intensities out{};
  if (step.previous < 0) {
    for (std::size_t k = 0; k < kActuatorCount; ++k) {
      // The product is taken in 64 bits, since INT32_MAX times 255 does not fit 32 bits. Example:
      // volume 50 with weight 200 gives 10000 * 0.01 = 100.
      const std::int64_t product = static_cast<std::int64_t>(step.volume) * next[k];
      out[k] = byteOf(static_cast<float>(product) * 0.01f);
    }
    return out;
  }
  const Intensities& prev = *keys.weights[static_cast<std::size_t>(step.previous)];
  const float level = static_cast<float>(step.volume) * 0.01f;
  for (std::size_t k = 0; k < kActuatorCount; ++k) {
    const float p = prev[k], n = next[k];
    // Example: p = 100, n = 200, ratio 0.25 and volume 80 give (25 + 100) * 0.8 = 100.
    out[k] = byteOf(((n - p) * step.ratio + p) * level);
  }
  return out;
}

// Fresh vicinities of one spatial key, each amplitude multiplied by `factor`
// (none when factor is null).
void appendVicinities(const VicinitiesText& list, const float* factor, VicinityList& out) {
  for (const VicinityNumbers& numbers : list.entries) {
    auto vicinity = makeVicinity(numbers);
    if (factor) {
      float amplitude = 0.0f;
      vicinity->getDistributionAmplitude(0, amplitude);
      vicinity->setDistributionAmplitude(0, amplitude * *factor);
    }
    out.push_back(std::move(vicinity));
  }
}

// Vicinity mode: each key frame gets vicinities of its own, so the amplitudes
// of one key frame never leak into another.
VicinityList vicinityList(const MergeStep& step, const Keys& keys) {
  VicinityList list;
  const VicinitiesText& next = *keys.vicinities[static_cast<std::size_t>(step.spatial)];
  if (step.previous < 0) {
    appendVicinities(next, nullptr, list);
  } else {
    // Cross-fade: the earlier key's vicinities are scaled by 1 - ratio and the later key's by
    // ratio, and both sets go into the same list.
    const float fadeOut = 1.0f - step.ratio;
    appendVicinities(*keys.vicinities[static_cast<std::size_t>(step.previous)], &fadeOut, list);
    appendVicinities(next, &step.ratio, list);
  }
  if (step.scaled) {
    const float level = static_cast<float>(step.volume);
    for (auto& vicinity : list) {
      float amplitude = 0.0f;
      vicinity->getDistributionAmplitude(0, amplitude);
      // The volume is applied as a percentage after the cross-fade, to amplitude 0 of every
      // vicinity in the list.
      vicinity->setDistributionAmplitude(0, (level * amplitude) * 0.01f);
    }
  }
  return list;
}

}  // namespace

bool readKeyframes(const KeyListText& spatial, const KeyListText& volume, TrackSample& sample, Refusal& r) {
  // The limit is checked on each input array here and again on the merged list below.
  constexpr std::size_t kMaxKeys = protocol::play::kMaxKeyframes;
  if (spatial.count > kMaxKeys || volume.count > kMaxKeys)
    return refuse(r, "Incorrect opn: 'spatKeyframes' and 'volumeKeyframes' arrays should have a maximum size of 20");

  const SpatialKeyText& first = spatial.spatial.front();
  Mode mode;
  // The first spatial key decides the mode for all keys; a later key lacking that list is refused
  // in readSpatialKeys.
  if (first.object && first.weights.present) mode = Mode::Weights;
  else if (first.object && first.vicinities.present) mode = Mode::Vicinities;
  else return refuse(r, "Incorrect opn: Each tracks should contains 'spatKeyframes' array OR 'volumeKeyframes' array ");

  Keys keys;
  keys.times.reserve(spatial.spatial.size());
  keys.volumes.reserve(volume.volume.size());
  // Spatial keys are read before volume keys, so when both are bad the spatial error is the one
  // reported.
  if (!readSpatialKeys(spatial, mode, keys, r) || !readVolumeKeys(volume, mode, keys, r)) return false;

  const std::vector<MergeStep> steps = mergeKeyframes(keys.times, keys.volumes);
  // Example: 12 spatial and 12 volume keys with no shared timestamp pass the check above but merge
  // into 24 steps and are refused here.
  if (steps.size() > kMaxKeys)
    return refuse(r, "Incorrect opn: a sample holds more than 20 keyframes once 'spatKeyframes' and "
                     "'volumeKeyframes' are merged");

  // The sample is cleared only after every check has passed, so a refused read leaves it
  // unchanged.
  sample.keyframes.clear();
  sample.vicinities.clear();
  sample.keyframes.reserve(steps.size());
  for (const MergeStep& step : steps) {
    protocol::play::Keyframe& frame = sample.keyframes.emplace_back();
    frame.timestamp = step.time;
    if (mode == Mode::Weights) frame.intensities = weightBytes(step, keys);
    else sample.vicinities.push_back(vicinityList(step, keys));
  }
  // The step count is at most kMaxKeys here, since larger merges were refused above.
  sample.header.keyframeCount = static_cast<std::uint8_t>(sample.keyframes.size());
  return true;
}

}  // namespace orv
