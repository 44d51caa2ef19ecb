/*
 * Builds the benchmark's scenarios. Each generator lists ScheduledSample records and hands them to
 * build, which groups them by track and sorts each track by due time. It then numbers the samples
 * within their track, marks the chained ones and writes the pattern as JSON text. The returned
 * Scenario keeps the samples with index and chained filled in, in the generator's order, beside
 * that text.
 */
#include "scenarios.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

namespace bench {
namespace {

using Json = nlohmann::ordered_json;

// The play message carries the sample's identity: the signal index is track + 1 and the start crop
// is the sample's index within its track.
Json sampleJson(const ScheduledSample& s) {
  return {{"timestamp", s.at},
          {"signalIndex", s.track + 1},
          {"speed", 1},
          {"repeatCount", 1},
          {"preDelay", 0},
          {"postDelay", 0},
          {"maxDuration", s.length},
          {"repeatSpat", false},
          {"spatKeyframes", Json::array({{{"timestamp", 0}, {"weights", std::vector<int>(20, 80)}}})},
          {"volumeKeyframes", Json::array()},
          {"startCrop", s.index},
          {"stopCrop", 0}};
}

// Numbers the samples of each track in order, marks the chained ones and
// writes the pattern text.
Scenario build(std::string name, std::vector<ScheduledSample> samples) {
  std::map<int, std::vector<ScheduledSample*>> byTrack;
  for (auto& s : samples) byTrack[s.track].push_back(&s);
  Json tracks = Json::array();
  float duration = 0.0f;
  for (auto& [track, list] : byTrack) {
    // A stable sort keeps samples due at the same time in the generator's order, so their indexes
    // follow that order.
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->at < b->at; });
    Json out = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
      list[i]->index = static_cast<int>(i);
      // Chained when a sample starts no later than the previous one on its track ends, with 1 ms
      // of slack for float rounding; in chain(), the link at 0.04 s follows one ending at 0.04 s
      // and is chained, while in singleSamples the sample at 0.05 s follows one ending at 0.02 s
      // and is not.
      list[i]->chained = i > 0 && list[i]->at <= list[i - 1]->at + list[i - 1]->length + 0.001f;
      out.push_back(sampleJson(*list[i]));
      // The pattern lasts until the latest end over all tracks.
      duration = std::max(duration, list[i]->at + list[i]->length);
    }
    tracks.push_back({{"name", "t"}, {"volume", 100}, {"samples", std::move(out)}});
  }
  Json pattern = {{"duration", duration}, {"author", "bench"}, {"tracks", std::move(tracks)}};
  return {std::move(name), pattern.dump(), std::move(samples)};
}

}  // namespace

Scenario singleSamples(int count) {
  std::vector<ScheduledSample> samples;
  for (int i = 0; i < count; ++i) samples.push_back({0, 0, 0.05f * static_cast<float>(i), 0.02f});
  return build("single_samples", std::move(samples));
}

Scenario fiveAtOnce(int bursts) {
  // The lone sample on track 5 keeps burst -1. Each burst is 0.15 s after the last and 40 ms long,
  // so no burst sample is chained.
  std::vector<ScheduledSample> samples = {{5, 0, 0.0f, 0.02f}};
  for (int b = 0; b < bursts; ++b)
    for (int t = 0; t < 5; ++t) samples.push_back({t, 0, 0.1f + 0.15f * static_cast<float>(b), 0.04f, false, b});
  return build("five_at_once", std::move(samples));
}

Scenario chain(int links) {
  std::vector<ScheduledSample> samples;
  for (int i = 0; i < links; ++i) samples.push_back({0, 0, 0.04f * static_cast<float>(i), 0.04f});
  return build("chain", std::move(samples));
}

Scenario longPattern(float seconds) {
  std::uint32_t seed = 12345;
  const auto next = [&seed](int lo, int hi) {
    // A linear congruential step; the seed is fixed, so every run yields the same pattern.
    seed = seed * 1664525u + 1013904223u;
    return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  };
  std::vector<ScheduledSample> samples;
  for (int t = 0; t < 4; ++t) {
    // Track 0 starts at 0 and the other tracks start at 0 to 100 ms.
    int atMs = t == 0 ? 0 : next(0, 100);
    while (atMs < seconds * 1000) {
      const int lengthMs = next(30, 200);
      samples.push_back({t, 0, static_cast<float>(atMs) / 1000.0f, static_cast<float>(lengthMs) / 1000.0f});
      // One time in four the next sample starts right at this one's end and is chained; otherwise
      // a gap of 1 to 100 ms follows.
      atMs += lengthMs + (next(0, 3) == 0 ? 0 : next(1, 100));
    }
  }
  return build("long_pattern", std::move(samples));
}

Scenario oneSample() { return build("one_sample", {{0, 0, 0.0f, 0.02f}}); }

}  // namespace bench
