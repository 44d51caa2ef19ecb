// The playback clock: while a pattern plays, reports the play position every
// 15 ms on a fixed schedule, then at the pattern's end the start position
// once more and "stop". The clock works from the timer and the pattern's
// end alone; it does not observe the vest.
#pragma once

#include "shell/json.hpp"
#include "shell/runtime.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace qs {

inline constexpr std::chrono::milliseconds clock_period{15};

// The number of ticks before the end: ((end - start) * 1000) / 15 in 32-bit
// floats, truncated toward zero; negative or NaN gives 0, too large saturates.
std::uint64_t clock_tick_count(float end, float start);

// The position of tick k (k = 1 for the first after the start): k × 15 ms
// after the first tick, as whole seconds plus nanoseconds / 1e9, plus start,
// in 32-bit floats.
float clock_position(std::uint64_t k, float start);

// The end of a pattern for the clock, or nothing for one that plays for ever.
struct ClockSpan {
  std::optional<float> end;  // nothing: endless
};

// Emits one event (name, payload) to every window.
using EmitFn = std::function<void(std::string_view event, const Json& payload)>;

// A float payload: the 32-bit value widened exactly; not finite gives null.
Json position_payload(float position);

// Starts a clock on a thread of its own; an endless span ticks until it is
// aborted. Aborting it while it waits for a tick ends it without another
// event.
TaskHandle start_playback_clock(Runtime& runtime, EmitFn emit, ClockSpan span, float start);

// The handle of the clock started last, shared by the playback commands. At
// most one clock runs: a new one replaces (aborts and joins) the old one.
class PlaybackTask {
 public:
  // Aborts and joins the clock that runs, if any, then starts and keeps the
  // next one, so no position of the old clock follows the new one's.
  void restart(const std::function<TaskHandle()>& start);
  // Aborts and joins the clock that runs, if any.
  void stop();

 private:
  std::mutex mutex_;  // guards current_; never held with another lock of the back end
  TaskHandle current_;
};

}  // namespace qs
