/*
 * Loads a pattern from text and turns its stored samples into play messages. makePattern parses
 * into a fresh Pattern and hands it out only on success, and parse ends by calling adopt, which
 * sets the duration and the slot count from the tracks. fillPlayMessage copies a sample's stored
 * header and scales it by the play settings. When the sample has vicinities, it first recomputes
 * the key frame bytes from the current height, heading and tilting, then writes the key frames
 * with the boost added. Indices go straight into tracks_ with no checks.
 */
#include "pattern/pattern.hpp"

#include <algorithm>
#include <cmath>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "pattern/saturate.hpp"

namespace orv {

namespace play = protocol::play;

int makePattern(std::string_view text, std::shared_ptr<Pattern>& out) {
  auto pattern = std::make_shared<Pattern>();
  // On a refusal the half-built pattern is dropped and `out` keeps whatever it held.
  if (int rc = pattern->parse(text); rc != 0) return rc;
  out = std::move(pattern);
  return ORV_NO_ERROR;
}

int Pattern::adopt(std::vector<std::shared_ptr<Track>> tracks, float writtenDuration) {
  tracks_ = std::move(tracks);
  maxSimultaneousSlots_ = countSimultaneousSlots(tracks_);

  // The duration is the largest end among the last samples of the tracks. A track whose last
  // sample has maxDuration 0 gives 0 here, so it never raises the duration. This relies on each
  // track holding at least one sample.
  double end = 0.0;
  for (int t = 0; t < getTrackCount(); ++t) {
    const double last = getSampleEnd(t, getSampleCount(t) - 1);
    if (last > end) end = last;
  }
  // The comparison is a warning only: a written 2.0 against a computed 2.002 logs, yet duration_
  // still takes the computed value.
  if (std::abs(end - static_cast<double>(writtenDuration)) > static_cast<double>(0.001f))
    logLine(LogLevel::Warning, "Pattern") << "Duration value is not correct in .opn";
  duration_ = static_cast<float>(end);

  // tracks_ and duration_ are already set when this refusal returns.
  if (maxSimultaneousSlots_ >= 6) {
    logLine(LogLevel::Error, "Pattern")
        << "Incorrect pattern construction: maximum number of simultaneous slots (5) exceeded";
    return ORV_ERROR_INVALID_JSON;
  }
  return 0;
}

const TrackSample& Pattern::sampleAt(int track, int sample) const {
  return tracks_[static_cast<std::size_t>(track)]->samples[static_cast<std::size_t>(sample)];
}

TrackSample& Pattern::mutableSample(int track, int sample) {
  return tracks_[static_cast<std::size_t>(track)]->samples[static_cast<std::size_t>(sample)];
}

int Pattern::getSampleCount(int track) const {
  return static_cast<int>(tracks_[static_cast<std::size_t>(track)]->samples.size());
}

float Pattern::getSampleTimestamp(int track, int sample) const { return sampleAt(track, sample).timestamp; }

float Pattern::getSampleEnd(int track, int sample) const { return sampleEnd(sampleAt(track, sample)); }

float Pattern::sampleEnd(const TrackSample& s) {
  const float length = s.header.maxDuration;
  // Timestamp 1.5 with maxDuration 2 gives 3.5. Any timestamp with maxDuration 0 gives 0.
  return length != 0.0f ? s.timestamp + length : 0.0f;  // a NaN length is not 0
}

// Any index past the last also counts as last.
bool Pattern::isLastSample(int track, int sample) const { return sample >= getSampleCount(track) - 1; }

void Pattern::computeVicinityBytes(TrackSample& sample, const PlaySettings& settings) {
  // For each key frame k, each actuator gets the largest weight over that frame's vicinity list.
  // The first vicinity seeds the maximum, so negative weights compete among themselves instead of
  // against zero. An empty list leaves all zeros.
  ActuatorWeights weights, largest;
  for (std::size_t k = 0; k < sample.vicinities.size(); ++k) {
    largest.setZero();
    bool first = true;
    for (const auto& vicinity : sample.vicinities[k]) {
      vicinity->compute(settings.height, settings.heading, settings.tilting, weights);
      for (int n = 0; n < kActuatorCount; ++n)
        if (first || weights(n) > largest(n)) largest(n) = weights(n);
      first = false;
    }
    // This writes into the stored sample, so the bytes follow the latest settings. It assumes
    // keyframes has an entry for every vicinity list.
    auto& bytes = sample.keyframes[k].intensities;
    // byteOf truncates and saturates: 12.7 gives 12, 300 gives 255, a negative gives 0.
    for (int n = 0; n < kActuatorCount; ++n) bytes[static_cast<std::size_t>(n)] = byteOf(largest(n));
  }
}

int Pattern::fillPlayMessage(int track, int sample, const PlaySettings& settings, play::Buffer& destination) {
  TrackSample& s = mutableSample(track, sample);
  // The header is a copy, so scaling never compounds over repeated sends of the same sample.
  play::Header header = s.header;
  // The track volume byte is read as a percentage of settings.volume: 80 with 50 gives 40. A NaN
  // gives 0.
  const float volume = static_cast<float>(header.volume) * 0.01f * settings.volume;
  header.volume = byteOf(clampOrZero(volume, 0.0f, 255.0f));
  header.speed = clampOrZero(header.speed * settings.speed, 0.0f, 100.0f);
  if (settings.muted) header.flags |= play::kFlagMuted;
  header.startOffset = settings.startOffset;
  play::writeHeader(destination, header);

  if (!s.vicinities.empty()) computeVicinityBytes(s, settings);

  // The boost is clamped, then added with a cap: a byte of 240 plus a boost of 30 sends 255. The
  // frame is a copy, so the stored bytes stay unboosted.
  const int boost = std::clamp(settings.boost, 0, 255);
  for (std::size_t k = 0; k < s.keyframes.size(); ++k) {
    play::Keyframe frame = s.keyframes[k];
    for (auto& b : frame.intensities) b = static_cast<std::uint8_t>(std::min(255, b + boost));
    play::writeKeyframe(destination, static_cast<int>(k), frame);
  }
  return static_cast<int>(play::kHeaderLength + 2 + play::kKeyframeLength * s.keyframes.size());
}

}  // namespace orv
