// bench-files: load_file and save_file of a generated 10,000-sample pattern,
// end to end through the router of the assembled application on a headless
// host (scripted dialogs). Prints one JSON object.
#include "application/assemble.hpp"
#include "pattern/text_writer.hpp"
#include "pattern/value_form.hpp"
#include "shell/app.hpp"
#include "shell/headless_host.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

namespace {

// 10,000 samples over 10 tracks that pass every rule of loading.
qs::Pattern generate() {
  std::uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  qs::Pattern p;
  p.description = "";
  p.author = "";
  p.tracks.resize(10);
  p.gui = qs::GuiData{};
  for (int t = 0; t < 10; ++t) p.gui->tracks.push_back({false, false, false, static_cast<std::int8_t>(t), "bg-[#08b4e1]"});
  for (int i = 0; i < 10000; ++i) {
    qs::Sample s;
    s.timestamp = static_cast<float>(i / 10) * 0.25f;
    s.signal_index = static_cast<std::uint8_t>(next() % 204);
    s.speed = 1.0f;
    for (int k = 0; k < 4; ++k) {
      qs::Keyframe kf{static_cast<float>(k) * 0.004f, {}};
      for (auto& w : kf.weights) w = static_cast<std::uint8_t>(next() % 101);
      s.spat_keyframes.push_back(kf);
    }
    s.volume_keyframes.push_back({0.0f, 100});
    p.tracks[i % 10].samples.push_back(std::move(s));
  }
  p.duration = 250.0f;
  return p;
}

struct Bench {
  qs::HeadlessHost host;
  qs::App app;
  std::thread window;

  Bench() {
    qs::assemble(app);
    window = std::thread([this] { host.run(); });
    std::promise<void> launched;
    host.dispatch([&] {
      (void)app.launch(host, [&]() -> qs::Result<void> {
        host.create_window("main");
        return {};
      });
      launched.set_value();
    });
    launched.get_future().wait();
  }
  ~Bench() {
    host.quit();
    window.join();
    app.shutdown();
  }
  std::pair<bool, qs::Json> invoke(const std::string& name, qs::Json args) {
    std::promise<std::pair<bool, qs::Json>> answer;
    host.dispatch([&] { app.invoke(name, std::move(args), "main", [&](bool ok, const qs::Json& v) { answer.set_value({ok, v}); }); });
    return answer.get_future().get();
  }
};

template <class Fn>
double best_ms(int runs, Fn&& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  std::string dir_template = (std::filesystem::temp_directory_path() / "bench-files-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(dir_template.data());
  std::filesystem::path path = dir / "big.opn";
  std::string text = qs::pattern_text(generate());
  std::ofstream(path, std::ios::binary) << text;

  Bench bench;
  constexpr int runs = 10;
  qs::Json loaded;
  bool ok = true;
  double load = best_ms(runs, [&] {
    bench.host.dialogs().add_answer("open:" + path.string());
    auto [good, value] = bench.invoke("plugin:file|load_file", qs::Json::object());
    ok = ok && good;
    loaded = std::move(value);
  });
  // As the interface sends it: the answer's value form through text.
  qs::Json args = {{"pattern", qs::Json::parse(loaded["pattern"].dump())}, {"file", loaded["file"]}, {"forceAsk", false}};
  double save = best_ms(runs, [&] { ok = ok && bench.invoke("plugin:file|save_file", args).first; });
  bool identical = false;
  {
    std::ifstream in(path, std::ios::binary);
    identical = std::string(std::istreambuf_iterator<char>(in), {}) == text;
  }
  std::filesystem::remove_all(dir);

  nlohmann::json out = {{"benchmark", "file commands through the router"},
                        {"samples", 10000},
                        {"file_bytes", text.size()},
                        {"load_file_ms", load},
                        {"save_file_ms", save},
                        {"all_answered_ok", ok},
                        {"saved_bytes_identical", identical}};
  std::cout << out.dump(2) << "\n";
  return ok && identical ? 0 : 1;
}
