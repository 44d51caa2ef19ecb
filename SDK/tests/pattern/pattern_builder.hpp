/*
 * Builds pattern JSON from nested pieces: key frames go into a sample, samples into a track, and
 * tracks into a pattern. Every field a sample needs is filled with a default that tests can
 * overwrite in the returned Json. loadText runs makePattern on a text while collecting every log
 * line it writes. loadClean dumps a Json value to text, loads it, and expects a zero code and an
 * empty log; tests then read the loaded Pattern directly.
 */
#pragma once
// Pattern texts for the tests: a valid pattern with one weights sample, and
// the parts to build others from.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../spatial/log_capture.hpp"
#include "pattern/pattern.hpp"

namespace orv::test {

using Json = nlohmann::json;

// Twenty equal weights, one per actuator.
inline Json uniformWeights(int value) { return Json(std::vector<int>(20, value)); }

inline Json weightsKey(double time, Json weights) { return {{"timestamp", time}, {"weights", std::move(weights)}}; }
inline Json volumeKey(double time, unsigned volume) { return {{"timestamp", time}, {"volume", volume}}; }

inline Json vicinity(Json position, double amplitude, Json scale = {0.1, 0.1, 0.1}) {
  return {{"position", std::move(position)}, {"orientation", {1, 0, 0, 0}}, {"scale", std::move(scale)},
          {"amplitude", amplitude}};
}
inline Json vicinityKey(double time, Json vicinities) {
  return {{"timestamp", time}, {"vicinities", std::move(vicinities)}};
}

// The defaults give one play at speed 1, with no delays, no crops and no volume keys.
inline Json sample(Json spatial, Json volume = Json::array(), double timestamp = 0, double maxDuration = 1) {
  return {{"timestamp", timestamp},     {"signalIndex", 1},        {"speed", 1},
          {"repeatCount", 1},           {"preDelay", 0},           {"postDelay", 0},
          {"maxDuration", maxDuration}, {"repeatSpat", false},     {"spatKeyframes", std::move(spatial)},
          {"volumeKeyframes", std::move(volume)}, {"startCrop", 0}, {"stopCrop", 0}};
}

inline Json timedSample(double timestamp, double maxDuration) {
  return sample(Json::array({weightsKey(0, uniformWeights(100))}), Json::array(), timestamp, maxDuration);
}

inline Json track(Json samples, unsigned volume = 100) {
  return {{"name", "t"}, {"volume", volume}, {"samples", std::move(samples)}};
}

inline Json pattern(Json tracks, double duration) {
  return {{"duration", duration}, {"author", "a"}, {"tracks", std::move(tracks)}};
}

// Sets the pattern duration to the sample's timestamp plus its maxDuration, so the sample ends
// exactly where the pattern ends.
inline Json onePattern(Json oneSample) {
  const double end = oneSample["timestamp"].get<double>() + oneSample["maxDuration"].get<double>();
  return pattern(Json::array({track(Json::array({std::move(oneSample)}))}), end);
}

inline Json validPattern() { return onePattern(sample(Json::array({weightsKey(0, uniformWeights(100))}))); }

struct LoadResult {
  int code = 0;
  std::shared_ptr<Pattern> pattern;
  std::vector<std::string> lines;
};

inline LoadResult loadText(const std::string& text) {
  LoadResult r;
  r.lines = capturedLogLines([&] { r.code = makePattern(text, r.pattern); });
  return r;
}

// A pattern that must load without a log line.
inline std::shared_ptr<Pattern> loadClean(const Json& json) {
  // Uses EXPECT rather than ASSERT, so the pattern is still returned after a failure. It may then
  // be null, which callers check with ASSERT_TRUE.
  LoadResult r = loadText(json.dump());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.lines, std::vector<std::string>{});
  return r.pattern;
}

}  // namespace orv::test
