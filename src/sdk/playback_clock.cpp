#include "sdk/playback_clock.hpp"

#include <cmath>
#include <limits>

namespace qs {

std::uint64_t clock_tick_count(float end, float start) {
  float ticks = ((end - start) * 1000.0f) / 15.0f;
  if (!(ticks > 0.0f)) return 0;  // negative, zero or NaN
  if (ticks >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ticks);
}

float clock_position(std::uint64_t k, float start) {
  using namespace std::chrono;
  nanoseconds d = k * duration_cast<nanoseconds>(clock_period);
  auto whole = duration_cast<seconds>(d);
  auto rest = d - whole;
  return (static_cast<float>(whole.count()) + static_cast<float>(rest.count()) / 1e9f) + start;
}

Json position_payload(float position) {
  if (!std::isfinite(position)) return nullptr;
  return static_cast<double>(position);
}

TaskHandle start_playback_clock(Runtime& runtime, EmitFn emit, ClockSpan span, float start) {
  return runtime.spawn_thread([emit = std::move(emit), span, start](std::stop_token stop) {
    // The first tick completes at once; every later one keeps its place on
    // the schedule, so a late tick is followed by the others back to back
    // and every position is k × 15 ms after the first tick.
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t n =
        span.end ? clock_tick_count(*span.end, start) : std::numeric_limits<std::uint64_t>::max();
    for (std::uint64_t k = 1; k <= n; ++k) {
      if (!sleep_until(stop, t0 + k * clock_period)) return;
      emit("get_current_time", position_payload(clock_position(k, start)));
    }
    if (stop.stop_requested()) return;
    emit("get_current_time", position_payload(start));
    emit("stop", nullptr);
  });
}

void PlaybackTask::restart(const std::function<TaskHandle()>& start) {
  std::lock_guard lock(mutex_);
  current_.abort_and_join();
  current_ = start();
}

void PlaybackTask::stop() {
  std::lock_guard lock(mutex_);
  current_.abort_and_join();
}

}  // namespace qs
