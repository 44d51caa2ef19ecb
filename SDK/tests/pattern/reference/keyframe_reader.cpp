/*
 * Turns a sample's spatial and volume key frame arrays into its merged key frames. readKeyframes
 * checks both array sizes and picks weights or vicinity mode from the first spatial key. It then
 * reads spatial and volume keys into a Keys record whose times index the per-key weight bytes or
 * vicinity arrays. mergeKeyframes turns the two timelines into steps, and each step becomes one
 * key frame built from the spatial key it names, blended with the previous key and scaled by
 * volume when the step says so. The first refusal logs one line under "Track" and ends the read
 * with false.
 */
#include "keyframe_reader.hpp"

#include <algorithm>
#include <cstdint>

#include "core/log.hpp"
#include "json_fields.hpp"
#include "pattern/keyframe_merge.hpp"
#include "pattern/saturate.hpp"
#include "spatial/parse_vicinity.hpp"

namespace orv::reference {
namespace {

using namespace pattern_json;
using Intensities = std::array<std::uint8_t, kActuatorCount>;

// Set once from the first spatial key; every later spatial key must hold the same list key, so a
// vicinity key after weight keys gets the form refusal.
enum class Mode { Weights, Vicinities };

bool refuse(const char* text) {
  logLine(LogLevel::Error, "Track") << text;
  return false;
}

// The line names the mode's list key, and volume-key refusals use it too, so a bad volume key in
// vicinity mode mentions 'vicinities'.
bool refuseForm(Mode mode) {
  logLine(LogLevel::Error, "Track") << "Incorrect opn: invalid data in spatialization or volume arrays. 'timestamp' "
                                       "should be a float, 'volume' an integer and '"
                                    << (mode == Mode::Weights ? "weights" : "vicinities")
                                    << "' arrays cannot be empty.";
  return false;
}

// One entry of a `weights` array as an unsigned byte: an integer keeps its low
// 8 bits, a float is truncated first and then keeps its low 8 bits, a boolean is 0 or 1.
std::uint8_t weightByte(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<std::uint8_t>(v.get<std::uint64_t>());
  // A negative integer wraps as two's complement: -3 gives 253, -1 gives 255.
  if (v.is_number_integer()) return static_cast<std::uint8_t>(v.get<std::int64_t>());
  if (v.is_number_float()) return lowByteOf(v.get<double>());
  // readWeights lets through only numbers and booleans, so anything reaching this line is a
  // boolean.
  return v.get<bool>() ? 1 : 0;
}

// Entry i of times belongs to entry i of weights or of vicinityArrays, whichever the mode fills;
// merge steps name spatial keys by that index. vicinityArrays points into the caller's JSON.
struct Keys {
  std::vector<MergeKey> times;
  std::vector<Intensities> weights;       // weights mode
  std::vector<const Json*> vicinityArrays;  // vicinity mode
  std::vector<MergeVolumeKey> volumes;
};

bool readWeights(const Json& list, Intensities& out) {
  // Exactly kActuatorCount entries, neither fewer nor more.
  if (list.size() != kActuatorCount) return refuse("Incorrect opn: each 'weights' array should hold 20 numbers.");
  for (std::size_t k = 0; k < kActuatorCount; ++k) {
    if (!list[k].is_number() && !list[k].is_boolean())
      return refuse("Incorrect opn: each 'weights' array should hold 20 numbers.");
    out[k] = weightByte(list[k]);
  }
  return true;
}

bool readSpatialKeys(const Json& spatial, Mode mode, Keys& keys) {
  const char* listKey = mode == Mode::Weights ? "weights" : "vicinities";
  for (const Json& key : spatial) {
    // find gives null for a key that is not an object, so such a key falls to the form refusal.
    const Json* time = find(key, "timestamp");
    const Json* list = find(key, listKey);
    if (!isNumber(time) || !isNonEmptyArray(list)) return refuseForm(mode);
    keys.times.push_back({asDouble(*time), asFloat(*time)});
    if (mode == Mode::Weights) {
      // emplace_back appends a zeroed array that readWeights fills in place.
      if (!readWeights(*list, keys.weights.emplace_back())) return false;
      continue;
    }
    // Vicinity objects are only checked here; they are parsed later, once per key frame, in
    // vicinityList.
    for (const Json& v : *list)
      if (!isVicinityObject(v))
        return refuse(
            "Incorrect opn: invalid data in 'vicinities'. 'position' should be an array of 3 float, 'orientation' an "
            "array of 4 float, 'scale' be an array of 3 float, and 'amplitude' be an integer.");
    keys.vicinityArrays.push_back(list);
  }
  return true;
}

bool readVolumeKeys(const Json& volume, Mode mode, Keys& keys) {
  for (const Json& key : volume) {
    const Json* time = find(key, "timestamp");
    const Json* value = find(key, "volume");
    // The volume must be an unsigned integer, so 50.5 or -3 is refused; an empty volume array
    // passes with no keys.
    if (!isNumber(time) || !isUnsigned(value)) return refuseForm(mode);
    const std::uint64_t raw = value->get<std::uint64_t>();
    // Clamped so the cast fits: 5000000000 becomes 2147483647.
    const auto level = static_cast<std::int32_t>(std::min<std::uint64_t>(raw, INT32_MAX));
    keys.volumes.push_back({asDouble(*time), asFloat(*time), level});
  }
  return true;
}

// Weights mode: the bytes are computed once, here.
Intensities weightBytes(const MergeStep& step, const Keys& keys) {
  const Intensities& next = keys.weights[static_cast<std::size_t>(step.spatial)];
  // An unscaled step takes the spatial key's bytes as written, with no blending even when previous
  // is set.
  if (!step.scaled) return next;
  Intensities out{};
  if (step.previous < 0) {
    for (std::size_t k = 0; k < kActuatorCount; ++k) {
      // In 64 bits since the volume can reach INT32_MAX; volume 50 on byte 200 gives 10000, times
      // 0.01 is 100.
      const std::int64_t product = static_cast<std::int64_t>(step.volume) * next[k];
      out[k] = byteOf(static_cast<float>(product) * 0.01f);
    }
    return out;
  }
  const Intensities& prev = keys.weights[static_cast<std::size_t>(step.previous)];
  const float level = static_cast<float>(step.volume) * 0.01f;
  for (std::size_t k = 0; k < kActuatorCount; ++k) {
    const float p = prev[k], n = next[k];
    // Blend from previous to next by ratio, then scale by volume/100: previous 100, next 200,
    // ratio 0.25, volume 80 give (25 + 100) * 0.8 = 100.
    out[k] = byteOf(((n - p) * step.ratio + p) * level);
  }
  return out;
}

// Fresh vicinities of one spatial key, each amplitude multiplied by `factor`
// (none when factor is null).
void appendVicinities(const Json& array, const float* factor, VicinityList& out) {
  // Each object is parsed anew, so no two lists share a vicinity; only the amplitude of
  // distribution 0 is scaled.
  for (const Json& object : array) {
    auto vicinity = parseVicinity(object);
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
  const Json& next = *keys.vicinityArrays[static_cast<std::size_t>(step.spatial)];
  if (step.previous < 0) {
    appendVicinities(next, nullptr, list);
  } else {
    // Cross-fade: at ratio 0.25 the previous key's amplitudes are scaled by 0.75 and the next
    // key's by 0.25, and both sets stay in the list.
    const float fadeOut = 1.0f - step.ratio;
    appendVicinities(*keys.vicinityArrays[static_cast<std::size_t>(step.previous)], &fadeOut, list);
    appendVicinities(next, &step.ratio, list);
  }
  if (step.scaled) {
    // Volume as a percentage: amplitude 50 at volume 80 gives 4000 * 0.01 = 40.
    const float level = static_cast<float>(step.volume);
    for (auto& vicinity : list) {
      float amplitude = 0.0f;
      vicinity->getDistributionAmplitude(0, amplitude);
      vicinity->setDistributionAmplitude(0, (level * amplitude) * 0.01f);
    }
  }
  return list;
}

}  // namespace

bool readKeyframes(const Json& spatial, const Json& volume, TrackSample& sample) {
  constexpr std::size_t kMaxKeys = protocol::play::kMaxKeyframes;
  // Each array is limited on its own here; the merged count is limited again below, so 11 + 11
  // keys pass this check but fail that one.
  if (spatial.size() > kMaxKeys || volume.size() > kMaxKeys)
    return refuse("Incorrect opn: 'spatKeyframes' and 'volumeKeyframes' arrays should have a maximum size of 20");

  Mode mode;
  // Needs a non-empty spatial array; a non-object first key holds neither list and is refused, and
  // a key holding both counts as weights.
  if (find(spatial[0], "weights")) mode = Mode::Weights;
  else if (find(spatial[0], "vicinities")) mode = Mode::Vicinities;
  else return refuse("Incorrect opn: Each tracks should contains 'spatKeyframes' array OR 'volumeKeyframes' array ");

  Keys keys;
  if (!readSpatialKeys(spatial, mode, keys) || !readVolumeKeys(volume, mode, keys)) return false;

  const std::vector<MergeStep> steps = mergeKeyframes(keys.times, keys.volumes);
  if (steps.size() > kMaxKeys)
    return refuse("Incorrect opn: a sample holds more than 20 keyframes once 'spatKeyframes' and 'volumeKeyframes' "
                  "are merged");

  // The sample is cleared only after every check has passed; vicinities grows in step with
  // keyframes in vicinity mode and stays empty in weights mode.
  sample.keyframes.clear();
  sample.vicinities.clear();
  for (const MergeStep& step : steps) {
    protocol::play::Keyframe& frame = sample.keyframes.emplace_back();
    frame.timestamp = step.time;
    if (mode == Mode::Weights) frame.intensities = weightBytes(step, keys);
    else sample.vicinities.push_back(vicinityList(step, keys));
  }
  // Fits in a byte since steps.size() is at most kMaxKeys.
  sample.header.keyframeCount = static_cast<std::uint8_t>(sample.keyframes.size());
  return true;
}

}  // namespace orv::reference
