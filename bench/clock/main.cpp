// bench-clock: how late the playback clock's events come against their
// schedule, on an idle machine and with two cores kept busy. Prints JSON.
// Goal: p99 at most 3 ms idle.
//
// Each event's position says which tick it is (k × 15 ms after the first);
// its lateness is its arrival minus k × 15 ms, less the smallest such
// difference of the run (the first tick's own instant).
#include "sdk/playback_clock.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

nlohmann::json measure(float seconds) {
  qs::Runtime runtime;
  std::mutex m;
  std::condition_variable done;
  bool stopped = false;
  std::vector<std::pair<double, Clock::time_point>> events;
  events.reserve(static_cast<std::size_t>(seconds / 0.015f) + 8);
  auto emit = [&](std::string_view event, const qs::Json& payload) {
    auto now = Clock::now();
    std::lock_guard lock(m);
    if (event == "stop") {
      stopped = true;
      done.notify_all();
    } else if (payload.is_number()) {
      events.emplace_back(payload.get<double>(), now);
    }
  };
  qs::start_playback_clock(runtime, emit, {seconds}, 0.0f);
  {
    std::unique_lock lock(m);
    done.wait(lock, [&] { return stopped; });
  }
  events.pop_back();  // the final start position is not a tick
  std::vector<double> offsets;
  for (std::size_t k = 0; k < events.size(); ++k) {
    auto scheduled = std::chrono::duration<double>(static_cast<double>(k + 1) * 0.015);
    offsets.push_back(std::chrono::duration<double>(events[k].second.time_since_epoch()).count() - scheduled.count());
  }
  double base = *std::min_element(offsets.begin(), offsets.end());
  std::vector<double> late;
  for (double o : offsets) late.push_back((o - base) * 1000.0);
  std::sort(late.begin(), late.end());
  auto at = [&](double q) { return late[std::min(late.size() - 1, static_cast<std::size_t>(q * late.size()))]; };
  return {{"events", late.size()}, {"p50_ms", at(0.5)}, {"p99_ms", at(0.99)}, {"max_ms", late.back()}};
}

}  // namespace

int main() {
  const float seconds = 5.0f;
  nlohmann::json out;
  out["benchmark"] = "clock";
  out["period_ms"] = 15;
  out["idle"] = measure(seconds);
  std::atomic<bool> busy{true};
  std::vector<std::thread> burners;
  for (int i = 0; i < 2; ++i)
    burners.emplace_back([&] {
      volatile double x = 1.0;
      while (busy.load(std::memory_order_relaxed)) x = std::sqrt(x + 1.0);
    });
  out["two_cores_busy"] = measure(seconds);
  busy = false;
  for (auto& t : burners) t.join();
  out["goal"] = {{"idle_p99_ms", 3.0}};
  out["goal_met"] = out["idle"]["p99_ms"].get<double>() <= 3.0;
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}
