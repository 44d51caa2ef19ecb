#pragma once
// A loaded pattern: tracks of samples, each holding the header of its play
// message and its merged key frames, read once from the pattern's JSON text.
//
// A pattern does not change after loading, except the key frame bytes of
// vicinity samples, which fillPlayMessage recomputes for every send: a
// pattern is used by one instance's sequencing thread at a time. Track and
// sample indices are not checked; callers pass indices below the counts.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "protocol/play_message.hpp"
#include "pattern/track_sample.hpp"

namespace orv {

// How an effect plays a sample: the effect's properties as the sender passes
// them (height in metres, heading and tilting in radians).
struct PlaySettings {
  float volume = 100.0f;  // percent
  float speed = 1.0f;
  bool muted = false;
  float startOffset = 0.0f;  // seconds into the sample
  float height = 0.0f;
  float heading = 0.0f;
  float tilting = 0.0f;
  std::int32_t boost = 0;  // intensity boost, 0..100
};

class Pattern {
 public:
  // Reads `text` into this (empty) pattern: 0, or -5 after its log line(s).
  int parse(std::string_view text);
  // Takes the tracks a reader built from a text whose `duration` was
  // `writtenDuration`: works out the duration and the simultaneous slots,
  // warns of a written duration that differs, refuses too many slots. 0, or
  // -5 after its log line.
  int adopt(std::vector<std::shared_ptr<Track>> tracks, float writtenDuration);

  float getDuration() const { return duration_; }
  std::int32_t getMaxSimultaneousSlots() const { return maxSimultaneousSlots_; }
  int getTrackCount() const { return static_cast<int>(tracks_.size()); }
  int getSampleCount(int track) const;
  float getSampleTimestamp(int track, int sample) const;
  // timestamp + maxDuration, or 0 when the sample has no end (maxDuration 0).
  float getSampleEnd(int track, int sample) const;
  bool isLastSample(int track, int sample) const;

  // Writes the sample's play message into `destination` (bytes 0 to the end of
  // its key frames; later key frame places and the CRC keep their bytes) and
  // returns 38 + 24 x key frame count.
  int fillPlayMessage(int track, int sample, const PlaySettings& settings, protocol::play::Buffer& destination);

  const TrackSample& sampleAt(int track, int sample) const;

  // The largest number of samples sounding at once.
  static std::int32_t countSimultaneousSlots(const std::vector<std::shared_ptr<Track>>& tracks);

  // timestamp + maxDuration, or 0 when maxDuration is 0.
  static float sampleEnd(const TrackSample& sample);

 private:
  TrackSample& mutableSample(int track, int sample);
  void computeVicinityBytes(TrackSample& sample, const PlaySettings& settings);

  float duration_ = 0.0f;
  std::int32_t maxSimultaneousSlots_ = 0;
  std::vector<std::shared_ptr<Track>> tracks_;
};

// A pattern read from JSON text: 0 and `out` set, or -5 with `out` untouched.
int makePattern(std::string_view text, std::shared_ptr<Pattern>& out);

}  // namespace orv
