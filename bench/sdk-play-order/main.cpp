// bench-sdk-play-order: asks for plays of one-sample patterns the way the
// back end's play command does (load, play at priority 1, unload), back to
// back or a given time apart, on one connected simulated vest, and counts the
// runs whose play messages reached the vest out of the order they were
// asked. Prints one JSON object: for each case, its runs, the runs out of
// order and the orders received. `--runs N` sets the runs of each case
// (default 200).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv_sdk.h"
#include "protocol/play_message.hpp"
#include "usb/usb_vests.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSerial = 4243;

struct Case {
  std::string name;
  std::vector<int> signals;  // asked in this order
  std::chrono::microseconds apart;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::string patternText(int signal) {
  Json key = {{"timestamp", 0}, {"weights", std::vector<int>(20, 80)}};
  Json sample = {{"timestamp", 0},   {"signalIndex", signal}, {"speed", 1},         {"repeatCount", 1},
                 {"preDelay", 0},    {"postDelay", 0},        {"maxDuration", 0.02}, {"repeatSpat", false},
                 {"spatKeyframes", Json::array({key})},       {"volumeKeyframes", Json::array()},
                 {"startCrop", 0},   {"stopCrop", 0}};
  Json track = {{"name", "t"}, {"volume", 100}, {"samples", Json::array({sample})}};
  return Json{{"duration", 0.02}, {"author", "bench"}, {"tracks", Json::array({track})}}.dump();
}

// Signal indices of the play messages the board received from `from` on.
std::vector<int> playedSignals(const orv::sim::Board& board, std::size_t from) {
  std::vector<int> out;
  const auto frames = board.received();
  for (std::size_t i = from; i < frames.size(); ++i)
    if (frames[i].bytes.size() == orv::protocol::kPlaySampleLength && frames[i].bytes[0] == 0x01)
      out.push_back(orv::protocol::play::readHeader(frames[i].bytes.data()).signalIndex);
  return out;
}

std::string joined(const std::vector<int>& signals) {
  std::string out;
  for (int s : signals) {
    char text[8];
    std::snprintf(text, sizeof text, "%s%02d", out.empty() ? "" : ",", s);
    out += text;
  }
  return out;
}

// One run: the plays of the case, then a wait until each reached the board
// and ended. Empty on a failure of the SDK or the vest.
std::vector<int> run(std::int32_t id, orv::sim::Board& board, const Case& c) {
  const std::size_t before = board.receivedCount();
  orv_effect_properties_t p;
  orv_defaultEffectProperties(&p);
  p.priority = 1;
  std::vector<std::int32_t> effects;
  for (std::size_t i = 0; i < c.signals.size(); ++i) {
    if (i > 0 && c.apart.count() > 0) std::this_thread::sleep_for(c.apart);
    const std::string text = patternText(c.signals[i]);
    const std::int32_t pattern = orv_loadPatternFromJSON(id, text.c_str());
    if (pattern < 0) return {};
    effects.push_back(orv_playEffect(id, pattern, &p));
    orv_unloadPattern(id, pattern);
    if (effects.back() < 0) return {};
  }
  if (!waitFor([&] { return playedSignals(board, before).size() >= c.signals.size(); }, 10s)) return {};
  if (!waitFor([&] {
        for (std::int32_t e : effects)
          if (orv_effectState(id, e) != ORV_EFFECT_FINISHED) return false;
        return true;
      }, 10s))
    return {};
  return playedSignals(board, before);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);

  const std::vector<Case> cases = {
      {"2 back to back", {3, 7}, 0us},
      {"4 back to back", {3, 3, 7, 7}, 0us},
      {"5 back to back", {1, 2, 3, 4, 5}, 0us},
      {"2 1 ms apart", {3, 7}, 1000us},
      {"5 1 ms apart", {1, 2, 3, 4, 5}, 1000us},
      {"2 30 ms apart", {3, 7}, 30000us},
      {"5 30 ms apart", {1, 2, 3, 4, 5}, 30000us},
  };

  orv::sim::UsbVests::instance().clear();
  auto board = orv::sim::UsbVests::instance().plug(kSerial);
  const auto log = std::filesystem::temp_directory_path() / ("bench-sdk-play-order-" + std::to_string(::getpid()) + ".log");
  const std::int32_t id = orv_createSDKInstance(log.c_str());
  Json out = {{"bench", "sdk-play-order"}, {"runs_per_case", runs}};
  if (id < 0 || orv_connectDevice(id, ORV_OUTPUT_USB, kSerial) != 0 ||
      !waitFor([&] { return orv_connectionStatus(id) == ORV_CONNECTION_CONNECTED; }, 15s)) {
    out["error"] = "could not connect to the simulated vest";
    std::puts(out.dump(2).c_str());
    return 1;
  }
  int failures = 0;
  Json list = Json::array();
  for (const Case& c : cases) {
    int outOfOrder = 0, failed = 0;
    std::map<std::string, int> received;
    for (int r = 0; r < runs; ++r) {
      const std::vector<int> got = run(id, *board, c);
      if (got.empty()) {
        ++failed;
        continue;
      }
      outOfOrder += got != c.signals;
      ++received[joined(got)];
    }
    failures += failed;
    list.push_back({{"case", c.name},
                    {"asked", joined(c.signals)},
                    {"runs", runs},
                    {"out_of_order", outOfOrder},
                    {"failed", failed},
                    {"received", received}});
  }
  out["cases"] = std::move(list);
  orv_freeSDKInstance(id);
  orv::sim::UsbVests::instance().clear();
  std::filesystem::remove(log);
  std::puts(out.dump(2).c_str());
  return failures == 0 ? 0 : 1;
}
