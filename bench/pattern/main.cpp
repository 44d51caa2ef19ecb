// bench-pattern: reading and writing the text form of generated patterns of
// about 1.5 MB and 15 MB, against nlohmann's parse and dump of the same text
// in the same run. Prints one JSON object; the goal is a read at least twice
// as fast as nlohmann's parse, with all of our checks.
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

// A deterministic pattern of `samples` samples over 8 tracks, each with 8
// spatial key frames and 4 volume keys.
qs::Pattern generate(int samples) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  qs::Pattern p;
  p.description = "generated";
  p.author = "bench";
  p.tracks.resize(8);
  p.gui = qs::GuiData{};
  for (int t = 0; t < 8; ++t) {
    p.tracks[t].name = "Haptic " + std::to_string(t + 1);
    p.gui->tracks.push_back({false, false, false, static_cast<std::int8_t>(t), "bg-[#08b4e1]"});
  }
  for (int i = 0; i < samples; ++i) {
    qs::Sample s;
    s.timestamp = static_cast<float>(i) * 0.37f;
    s.signal_index = static_cast<std::uint8_t>(next() % 204);
    s.speed = 0.5f + static_cast<float>(next() % 100) / 40.0f;
    s.max_duration = static_cast<float>(next() % 5000) / 1000.0f;
    for (int k = 0; k < 8; ++k) {
      qs::Keyframe kf;
      kf.timestamp = static_cast<float>(k) * 0.173f;
      for (auto& w : kf.weights) w = static_cast<std::uint8_t>(next() % 101);
      s.spat_keyframes.push_back(kf);
    }
    for (int k = 0; k < 4; ++k)
      s.volume_keyframes.push_back({static_cast<float>(k) * 0.291f, static_cast<std::uint8_t>(next() % 101)});
    p.tracks[i % 8].samples.push_back(std::move(s));
  }
  p.duration = static_cast<float>(samples) * 0.37f;
  return p;
}

double best_ms(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

nlohmann::json measure(std::size_t target_bytes, int runs) {
  int samples = 100;
  std::string text = qs::pattern_text(generate(samples));
  samples = static_cast<int>(static_cast<double>(samples) * static_cast<double>(target_bytes) / static_cast<double>(text.size()));
  qs::Pattern pattern = generate(samples);
  text = qs::pattern_text(pattern);

  bool ok = true;
  double read = best_ms(runs, [&] { ok = ok && qs::read_pattern(text).has_value(); });
  std::size_t written = 0;
  double write = best_ms(runs, [&] { written = qs::pattern_text(pattern).size(); });
  nlohmann::json dom;
  double parse = best_ms(runs, [&] { dom = nlohmann::json::parse(text); });
  double dump = best_ms(runs, [&] { written = std::max(written, dom.dump().size()); });

  return {{"bytes", text.size()},
          {"samples", samples},
          {"read_ms", read},
          {"write_ms", write},
          {"nlohmann_parse_ms", parse},
          {"nlohmann_dump_ms", dump},
          {"read_speedup", parse / read},
          {"write_speedup", dump / write},
          {"read_goal_met", ok && parse / read >= 2.0}};
}

}  // namespace

int main() {
  nlohmann::json out = {{"benchmark", "pattern text form"},
                        {"goal", "read at least 2x faster than nlohmann::json::parse"},
                        {"cases", {measure(1'500'000, 15), measure(15'000'000, 5)}}};
  std::cout << out.dump(2) << "\n";
  return 0;
}
