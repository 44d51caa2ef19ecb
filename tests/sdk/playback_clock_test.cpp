// The playback clock: tick counts and positions in 32-bit floats, the end
// with the start position and "stop", endless patterns, and aborts.
#include "sdk/playback_clock.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace qs {
namespace {

TEST(PlaybackClock, CountsTicksInFloats) {
  // The expected counts are floor((end - start) / 0.015): 2.0 from 0.0 gives 133.3, so 133; 1.0
  // from 0.5 gives 33.3, so 33; a start past the end gives 0, and a span too large to count
  // saturates at UINT64_MAX.
  struct Case {
    float end, start;
    std::uint64_t ticks;
  } cases[] = {
      {2.0f, 0.0f, 133}, {2.0f, 1.0f, 66}, {1.0f, 0.0f, 66},  {1.0f, 0.5f, 33},
      {2.0f, 3.0f, 0},   {0.0f, 0.0f, 0},  {1e30f, -1e30f, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_tick_count(c.end, c.start), c.ticks) << c.end << " " << c.start;
  // A NaN end counts no ticks.
  EXPECT_EQ(clock_tick_count(std::nanf(""), 0.0f), 0u);
}

TEST(PlaybackClock, PositionsComeFromTheSchedule) {
  // Position k is start + k × 0.015 s; the expected values are written as float literals, so they
  // must match the float arithmetic exactly.
  EXPECT_EQ(clock_position(1, 0.0f), 0.015f);
  EXPECT_EQ(clock_position(66, 0.0f), 0.99f);
  EXPECT_EQ(clock_position(133, 0.0f), 1.995f);
  EXPECT_EQ(clock_position(1, 0.5f), 0.015f + 0.5f);
  EXPECT_EQ(clock_position(33, 0.5f), 0.495f + 0.5f);
  EXPECT_EQ(clock_position(67, 0.0f), 1.0f + 0.005f);  // whole seconds plus the rest
  // The payload is the 32-bit value widened, with all its digits.
  EXPECT_EQ(position_payload(0.015f).dump(), "0.014999999664723873");
  // A non-finite position is sent as null.
  EXPECT_EQ(position_payload(INFINITY), Json(nullptr));
}

// Collects what a clock emits; the clock calls the sink from another thread, so every access goes
// through the mutex.
class Recorder {
 public:
  // The sink captures this, so the Recorder must outlive any clock that holds the sink.
  EmitFn sink() {
    return [this](std::string_view event, const Json& payload) {
      std::lock_guard lock(mutex_);
      events_.emplace_back(std::string(event), payload);
      // Wakes any wait_for caller so it can recheck the count.
      changed_.notify_all();
    };
  }
  // Waits up to 10 s for at least count events and returns a copy either way; a caller that needs
  // the count must check the size.
  std::vector<std::pair<std::string, Json>> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate makes spurious wakeups harmless and ends the wait at once if the events are
    // already there.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    return events_;
  }
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
};

TEST(PlaybackClock, ReportsEveryTickThenTheStartAndStop) {
  Runtime runtime;
  Recorder recorder;
  // End 1.0 from start 0.5 is 0.5 / 0.015 = 33.3, so 33 ticks.
  auto clock = start_playback_clock(runtime, recorder.sink(), {1.0f}, 0.5f);
  clock.join();
  auto events = recorder.events();
  // 33 ticks, then one position report back at the start, then "stop".
  ASSERT_EQ(events.size(), 33u + 2u);
  // The first tick is already one step in: 0.5 + 0.015 = 0.515, so the start itself is not
  // reported first.
  EXPECT_EQ(events.front().second, position_payload(0.515f));
  for (std::size_t k = 1; k <= 33; ++k) {
    EXPECT_EQ(events[k - 1].first, "get_current_time");
    EXPECT_EQ(events[k - 1].second, position_payload(clock_position(k, 0.5f)));
  }
  // After the last tick the position is reported at the start position again, 0.5, not at the end.
  EXPECT_EQ(events[33], std::make_pair(std::string("get_current_time"), position_payload(0.5f)));
  EXPECT_EQ(events[34], std::make_pair(std::string("stop"), Json(nullptr)));
}

TEST(PlaybackClock, StartBeyondTheEndEndsAtOnce) {
  Runtime runtime;
  Recorder recorder;
  // Start 3.0 past end 2.0 gives zero ticks, so only the start position and "stop" remain.
  start_playback_clock(runtime, recorder.sink(), {2.0f}, 3.0f).join();
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second, position_payload(3.0f));
  EXPECT_EQ(events[1].first, "stop");
}

TEST(PlaybackClock, AnEndlessClockTicksUntilAbortedAndThenSaysNothing) {
  Runtime runtime;
  Recorder recorder;
  PlaybackTask task;
  // An empty span has no end, so this clock only stops when the task stops it.
  task.restart([&] { return start_playback_clock(runtime, recorder.sink(), {}, 0.0f); });
  recorder.wait_for(80);  // past the 66 ticks a 1 s pattern would have
  task.stop();
  auto events = recorder.events();
  // An aborted clock sends no "stop"; every event is a tick.
  for (const auto& [event, payload] : events) EXPECT_EQ(event, "get_current_time");
  EXPECT_GE(events.size(), 80u);
  EXPECT_EQ(recorder.events().size(), events.size());  // nothing after the abort
}

TEST(PlaybackClock, ARestartStopsTheOldClockBeforeTheNewOneStarts) {
  Runtime runtime;
  Recorder old_clock, new_clock;
  PlaybackTask task;
  task.restart([&] { return start_playback_clock(runtime, old_clock.sink(), {}, 0.0f); });
  // Waiting for three ticks makes sure the old clock is running before the restart.
  old_clock.wait_for(3);
  // The events are captured right after this restart returns, so any later growth of the old
  // clock's list would show it was still running.
  task.restart([&] { return start_playback_clock(runtime, new_clock.sink(), {0.1f}, 0.0f); });
  auto old_events = old_clock.events();
  // A 0.1 s span gives 0.1 / 0.015 = 6.7, so 6 ticks, plus the start position and "stop".
  new_clock.wait_for(6 + 2);
  EXPECT_EQ(old_clock.events().size(), old_events.size());
  for (const auto& [event, payload] : old_events) EXPECT_EQ(event, "get_current_time");
  EXPECT_EQ(new_clock.events().back().first, "stop");
}

}  // namespace
}  // namespace qs
