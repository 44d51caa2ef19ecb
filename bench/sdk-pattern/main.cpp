// bench-sdk-pattern: prints one JSON object.
//   load:    makePattern (the one-pass reader) on generated texts of about
//            1.5 MB and 15 MB, against the earlier reader (a nlohmann document,
//            then the records; SDK/tests/pattern/reference) and a bare
//            nlohmann::json::parse of the same text in the same run. The goal:
//            the earlier reader takes at least 3 times as long.
//   spatial: one vicinity's compute (20 distances and weights) for each kind
//            of movement, and a play message of a vicinity sample.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <numbers>
#include <vector>

#include "pattern/pattern.hpp"
#include "pattern_text.hpp"
#include "reference/reader.hpp"
#include "spatial/parse_vicinity.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// Wall time of one call on the steady clock, in seconds; callers scale it to milliseconds,
// nanoseconds or microseconds themselves.
double secondsOf(const std::function<void()>& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's list alone. The median is the element
// at size/2, the upper middle for an even count: with 4 runs it is the third smallest. It needs at
// least one value, because front() and the middle index have nothing to read otherwise; each
// caller here records one or more runs.
Json statsMs(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return {{"min", seconds.front() * 1e3}, {"median", seconds[seconds.size() / 2] * 1e3}, {"runs", seconds.size()}};
}

// Each round times the three loaders one after another on the same generated text, so the three
// lists grow together. A refused text or a parse that is not an object only raises failures; the
// rounds go on, and the failure count later blocks pass.
Json loadCase(std::size_t bytes, int runs) {
  const bench::PatternText generated = bench::generatePatternText(bytes);
  std::vector<double> load, before, parse;
  int failures = 0;
  for (int r = 0; r < runs; ++r) {
    load.push_back(secondsOf([&] {
      std::shared_ptr<orv::Pattern> p;
      if (orv::makePattern(generated.text, p) != 0) ++failures;
    }));
    before.push_back(secondsOf([&] {
      std::shared_ptr<orv::Pattern> p;
      if (orv::reference::makePattern(generated.text, p) != 0) ++failures;
    }));
    parse.push_back(secondsOf([&] {
      const auto j = nlohmann::json::parse(generated.text);
      if (!j.is_object()) ++failures;
    }));
  }
  Json out = {{"bytes", generated.text.size()},
              {"samples", generated.samples},
              {"makePattern_ms", statsMs(load)},
              {"earlier_reader_ms", statsMs(before)},
              {"nlohmann_parse_ms", statsMs(parse)},
              {"failures", failures}};
  // Both medians come back out of the stats objects in milliseconds, so the units cancel in the
  // ratios below.
  const double now = out["makePattern_ms"]["median"].get<double>();
  const double earlier = out["earlier_reader_ms"]["median"].get<double>();
  // ratio_median puts makePattern against a bare parse of the same text: 1.2 means the reader
  // costs 20% more than parsing alone. speedup_vs_earlier is earlier over now: 30 ms against 8 ms
  // gives 3.75, which meets the goal of 3.
  out["ratio_median"] = now / out["nlohmann_parse_ms"]["median"].get<double>();
  out["speedup_vs_earlier"] = earlier / now;
  out["goal"] = "earlier reader / makePattern >= 3";
  // A fast enough run still fails when any load, earlier load or parse failed.
  out["pass"] = earlier / now >= 3.0 && failures == 0;
  return out;
}

Json vicinityJson(double x, double y, double z) {
  return {{"position", {x, y, z}}, {"orientation", {0.9, 0.1, 0.3, 0.2}}, {"scale", {0.12, 0.08, 0.1}}, {"amplitude", 80}};
}

// The vicinity text is dumped from an ordered_json and parsed again with nlohmann::json::parse, so
// parseVicinity is handed a plain nlohmann::json rather than the ordered kind.
Json spatialCase(const char* name, float height, float heading, float tilting) {
  auto vicinity = orv::parseVicinity(nlohmann::json::parse(vicinityJson(0.1039, -0.06, -0.06).dump()));
  orv::ActuatorWeights w;
  // Five rounds of 200000 calls each; after sorting, rounds[2] is the median of the five.
  constexpr int kCalls = 200000;
  double sink = 0;
  std::vector<double> rounds;
  for (int round = 0; round < 5; ++round)
    rounds.push_back(secondsOf([&] {
      for (int i = 0; i < kCalls; ++i) {
        vicinity->compute(height, heading, tilting, w);
        // One weight per call, cycling through the actuator indices modulo kActuatorCount, is
        // summed into sink and printed as the checksum, so each compute result is read.
        sink += w(i % orv::kActuatorCount);
      }
    }));
  std::sort(rounds.begin(), rounds.end());
  // Median round seconds over the call count, in nanoseconds: a 0.01 s round gives 50 ns per
  // vicinity.
  return {{"case", name}, {"ns_per_vicinity", rounds[2] / kCalls * 1e9}, {"checksum", sink}};
}

Json vicinityMessageCase() {
  Json keys = Json::array();
  for (int k = 0; k < 20; ++k)
    keys.push_back({{"timestamp", k * 0.05}, {"vicinities", {vicinityJson(0.1, -0.06 + 0.006 * k, 0), vicinityJson(-0.1, 0, 0.05)}}});
  Json sample = {{"timestamp", 0}, {"signalIndex", 1}, {"speed", 1}, {"repeatCount", 1}, {"preDelay", 0},
                 {"postDelay", 0}, {"maxDuration", 1}, {"repeatSpat", false}, {"spatKeyframes", keys},
                 {"volumeKeyframes", Json::array()}, {"startCrop", 0}, {"stopCrop", 1}};
  Json pattern = {{"duration", 1}, {"tracks", {{{"volume", 100}, {"samples", {sample}}}}}};
  std::shared_ptr<orv::Pattern> p;
  // A refused pattern yields an error object in place of timings.
  if (orv::makePattern(pattern.dump(), p) != 0) return {{"error", "pattern refused"}};
  orv::protocol::play::Buffer buffer{};
  orv::PlaySettings settings;
  settings.heading = std::numbers::pi_v<float> / 4;
  settings.tilting = 0.2f;
  constexpr int kCalls = 5000;
  const double s = secondsOf([&] {
    // Every call fills the same buffer from time 0 with the same settings; the time per message is
    // the total over 5000 calls, scaled to microseconds.
    for (int i = 0; i < kCalls; ++i) p->fillPlayMessage(0, 0, settings, buffer);
  });
  // The checksum is one byte of the last message filled, printed so the fill results are read.
  return {{"keyframes", 20}, {"vicinities_per_keyframe", 2}, {"us_per_message", s / kCalls * 1e6},
          {"checksum", buffer[40]}};
}

}  // namespace

int main() {
  Json out = {{"bench", "sdk-pattern"}};
  // Seven runs at about 1.5 MB and three at about 15 MB, so the medians are the 4th and 2nd
  // smallest times.
  out["load"] = Json::array({loadCase(1'500'000, 7), loadCase(15'000'000, 3)});
  // Each case moves one of height, heading and tilting away from zero, against a still case with
  // all three at zero and one with all three set.
  out["spatial"] = Json::array({spatialCase("still", 0, 0, 0), spatialCase("heading", 0, 0.7f, 0),
                                spatialCase("tilt", 0, 0, 0.3f), spatialCase("height", 0.12f, 0, 0),
                                spatialCase("all three", 0.12f, 0.7f, 0.3f)});
  out["vicinity_message"] = vicinityMessageCase();
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}
