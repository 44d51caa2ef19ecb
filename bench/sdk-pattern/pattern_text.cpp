/*
 * Builds deterministic pattern texts of about a requested size. sampleAt makes one sample whose
 * weights and volumes follow from a seed; generatePatternText measures one dumped sample to work
 * out how many samples to place on each of four tracks, back to back in time, with a fresh seed
 * for each sample.
 */
#include "pattern_text.hpp"

#include <nlohmann/json.hpp>

namespace bench {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kTracks = 4;
constexpr double kSampleLength = 0.5;

Json sampleAt(double start, unsigned seed) {
  Json spatial = Json::array();
  for (int k = 0; k < 5; ++k) {
    Json weights = Json::array();
    // Weight = (seed*31 + a*7 + k*13) mod 101, always 0 to 100: seed 1, a 0, k 0 gives 31.
    for (int a = 0; a < 20; ++a) weights.push_back((seed * 31u + static_cast<unsigned>(a * 7 + k * 13)) % 101u);
    spatial.push_back({{"timestamp", k * 0.1}, {"weights", weights}});
  }
  Json volume = Json::array({{{"timestamp", 0.0}, {"volume", 40 + seed % 60}},
                             {{"timestamp", 0.25}, {"volume", 100}},
                             {{"timestamp", 0.45}, {"volume", 20 + seed % 80}}});
  return {{"timestamp", start},        {"signalIndex", seed % 204}, {"speed", 1.0},
          {"repeatCount", 1},          {"preDelay", 0.0},           {"postDelay", 0.0},
          {"maxDuration", kSampleLength}, {"repeatSpat", false},    {"spatKeyframes", spatial},
          {"volumeKeyframes", volume}, {"startCrop", 0.0},          {"stopCrop", 1.0}};
}

}  // namespace

PatternText generatePatternText(std::size_t bytes) {
  // The size of one dumped sample plus a comma, measured for seed 1; other seeds change a few
  // digits, so the total only comes near bytes.
  const std::size_t perSample = sampleAt(0, 1).dump().size() + 1;
  // The +1 keeps at least one sample per track even for tiny sizes: 1 500 000 bytes with 1
  // 500-byte samples gives 251 per track.
  const std::size_t perTrack = bytes / perSample / kTracks + 1;
  Json tracks = Json::array();
  unsigned seed = 1;
  for (int t = 0; t < kTracks; ++t) {
    Json samples = Json::array();
    for (std::size_t i = 0; i < perTrack; ++i) samples.push_back(sampleAt(static_cast<double>(i) * kSampleLength, seed++));
    tracks.push_back({{"name", "track"}, {"volume", 100}, {"samples", samples}});
  }
  // The duration ends with the last sample, since each track's samples sit kSampleLength apart
  // from time 0.
  const double duration = static_cast<double>(perTrack) * kSampleLength;
  Json pattern = {{"duration", duration}, {"description", "bench"}, {"author", "bench"}, {"tracks", tracks}};
  return {pattern.dump(), perTrack * kTracks};
}

}  // namespace bench
