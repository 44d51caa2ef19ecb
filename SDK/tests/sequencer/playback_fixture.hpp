#pragma once
// Effects played on a connected simulated vest, and the play messages the
// board received, with their arrival times.

#include <optional>

#include "../pattern/pattern_builder.hpp"
#include "fixture.hpp"
#include "protocol/bytes.hpp"
#include "protocol/play_message.hpp"

namespace orv::test {

struct PlayFrame {
  sim::Clock::time_point arrival;
  protocol::play::Header header;
  std::uint8_t firstIntensity = 0;  // actuator 0 of key frame 0
};

class Playback : public SdkTest {
 protected:
  std::shared_ptr<sim::Board> connected(uint32_t serial = 31) {
    auto board = plug(serial);
    EXPECT_EQ(connectUsb(serial), (CallbackCall{0, 0, serial}));
    // The first turn mutes every free slot; effects start after it.
    EXPECT_TRUE(eventually([&] { return framesWithCode(*board, 0x06) >= 1; }));
    return board;
  }
  int32_t load(const Json& pattern) {
    const std::string text = pattern.dump();
    const int32_t id = orv_loadPatternFromJSON(id_, text.c_str());
    EXPECT_GE(id, 0) << text;
    return id;
  }
  static orv_effect_properties_t properties() {
    orv_effect_properties_t p;
    orv_defaultEffectProperties(&p);
    return p;
  }
  int32_t play(const Json& pattern, orv_effect_properties_t p = properties()) {
    const int32_t effect = orv_playEffect(id_, load(pattern), &p);
    EXPECT_GE(effect, 0);
    return effect;
  }
  bool finishes(int32_t effect, std::chrono::milliseconds timeout = 15s) {
    return eventually([&] { return orv_effectState(id_, effect) == ORV_EFFECT_FINISHED; }, timeout);
  }
  static std::vector<PlayFrame> playFrames(const sim::Board& board) {
    std::vector<PlayFrame> out;
    for (const auto& f : board.received())
      if (f.bytes.size() == protocol::kPlaySampleLength && f.bytes[0] == 0x01)
        out.push_back({f.arrival, protocol::play::readHeader(f.bytes.data()), f.bytes[protocol::play::keyframeOffset(0) + 4]});
    return out;
  }
  static std::vector<sim::ReceivedFrame> framesOf(const sim::Board& board, uint8_t code) {
    std::vector<sim::ReceivedFrame> out;
    for (const auto& f : board.received())
      if (!f.bytes.empty() && f.bytes[0] == code) out.push_back(f);
    return out;
  }
  static float fadeOf(const sim::ReceivedFrame& stopSlot) { return protocol::readFloat(stopSlot.bytes.data() + 4); }
  static uint32_t maskOf(const sim::ReceivedFrame& setMute) {
    return uint32_t(setMute.bytes[3]) | uint32_t(setMute.bytes[4]) << 8 | uint32_t(setMute.bytes[5]) << 16;
  }
  static double secondsBetween(sim::Clock::time_point a, sim::Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  }
};

// A track of one sample per (timestamp, length) pair, with signal index `signal`.
inline Json trackOf(std::vector<std::pair<double, double>> samples, int signal = 1, unsigned volume = 100) {
  Json list = Json::array();
  for (auto [at, length] : samples) {
    Json s = timedSample(at, length);
    s["signalIndex"] = signal;
    list.push_back(std::move(s));
  }
  return track(std::move(list), volume);
}

// The pattern of the tracks, its duration the end of the last sample.
inline Json patternOf(std::vector<Json> tracks) {
  double end = 0;
  for (const auto& t : tracks)
    for (const auto& s : t["samples"]) end = std::max(end, s["timestamp"].get<double>() + s["maxDuration"].get<double>());
  return pattern(Json(std::move(tracks)), end);
}

// `count` tracks, each one sample at 0 of `length` seconds: needs `count` slots.
inline Json parallelPattern(int count, double length, int signal = 1) {
  std::vector<Json> tracks;
  for (int i = 0; i < count; ++i) tracks.push_back(trackOf({{0, length}}, signal));
  return patternOf(std::move(tracks));
}

}  // namespace orv::test
