// The run time: enough workers for blocking tasks, aborting and joining, and
// intervals that stop.
#include "shell/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <future>

namespace qs {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, RunsFourBlockingTasksAtOnceWhateverTheCoreCount) {
  Runtime runtime(1);
  EXPECT_GE(runtime.worker_count(), 4u);
  std::barrier meet(4);
  std::vector<TaskHandle> tasks;
  for (int i = 0; i < 4; ++i) tasks.push_back(runtime.spawn([&](std::stop_token) { meet.arrive_and_wait(); }));
  for (auto& t : tasks) t.join();  // would hang if fewer than four ran at once
}

TEST(Runtime, AbortStopsALoopAndJoinWaitsForIt) {
  Runtime runtime;
  std::atomic<bool> ended{false};
  std::promise<void> started;
  auto task = runtime.spawn_thread([&](std::stop_token stop) {
    started.set_value();
    while (sleep_for(stop, 1h)) {
    }
    ended = true;
  });
  started.get_future().wait();
  task.abort_and_join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(task.finished());
}

TEST(Runtime, AnAbortedTaskThatHasNotStartedNeverRuns) {
  Runtime runtime(4);
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::vector<TaskHandle> busy;
  for (std::size_t i = 0; i < runtime.worker_count(); ++i)
    busy.push_back(runtime.spawn([gate](std::stop_token) { gate.wait(); }));
  std::atomic<bool> ran{false};
  auto queued = runtime.spawn([&](std::stop_token) { ran = true; });
  queued.abort();
  release.set_value();
  queued.join();
  EXPECT_FALSE(ran);
}

TEST(Runtime, IntervalTicksUntilItsTickSaysStop) {
  Runtime runtime;
  std::atomic<int> ticks{0};
  auto task = runtime.interval(1ms, [&](std::stop_token) { return ++ticks < 5; });
  task.join();
  EXPECT_EQ(ticks, 5);
}

TEST(Runtime, ShutdownEndsQueuedTasksAndThreads) {
  auto runtime = std::make_unique<Runtime>(4);
  auto loop = runtime->spawn_thread([](std::stop_token stop) { sleep_for(stop, 1h); });
  runtime->shutdown();
  EXPECT_TRUE(loop.finished());
  auto late = runtime->spawn([](std::stop_token) { FAIL() << "ran after shutdown"; });
  EXPECT_TRUE(late.finished());
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

Runtime* volatile left_behind = nullptr;

TEST(Runtime, ShutdownLeavesBehindATaskThatNeverEnds) {
  auto runtime = std::make_unique<Runtime>(4);
  auto never = std::make_shared<std::promise<void>>();
  // Both tasks must be running before the shutdown: one that a worker has
  // taken but not yet started is ended without running, and would count as
  // finished.
  std::promise<void> started_stuck;
  auto stuck = runtime->spawn([&, f = never->get_future().share()](std::stop_token) {
    started_stuck.set_value();
    f.wait();
  });
  std::promise<void> started_loop;
  auto loop = runtime->spawn([&](std::stop_token stop) {
    started_loop.set_value();
    sleep_for(stop, std::chrono::hours(1));
  });
  started_stuck.get_future().wait();
  started_loop.get_future().wait();
  runtime->shutdown(std::chrono::milliseconds(200));  // returns although `stuck` never ends
  EXPECT_TRUE(loop.finished());  // a task that watches its stop token ends
  EXPECT_FALSE(stuck.finished());
  never->set_value();
  stuck.join();
  // Its stuck worker was left behind: keep the run time alive, held where
  // the leak checker sees it kept, not lost.
  left_behind = runtime.release();
}

}  // namespace
}  // namespace qs
