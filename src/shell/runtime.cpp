/*
 * Runs tasks either on a fixed pool of workers fed by one queue or on dedicated jthreads. Each
 * task is wrapped in a shared TaskState, held by its handles, the runtime and the thread running
 * it. Its stop source is triggered by abort, by shutdown, or for threads through the jthread's own
 * token. finish() marks the task done and wakes joiners. shutdown drops queued tasks, stops
 * running ones, and waits for everything against one shared deadline before detaching what
 * remains.
 */
#include "shell/runtime.hpp"

#include <algorithm>

namespace qs {

namespace detail {
struct TaskState {
  Task task;
  std::stop_source stop;
  std::mutex mutex;  // guards done
  std::condition_variable ended;
  bool done = false;

  void run() {
    // A task stopped before it starts never runs, but it still finishes, so joiners wake up.
    if (!stop.stop_requested()) task(stop.get_token());
    task = nullptr;  // release captures before reporting the end
    finish();
  }
  void finish() {
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  }
};
}  // namespace detail

void TaskHandle::abort() const {
  if (state_) state_->stop.request_stop();
}

void TaskHandle::join() const {
  if (!state_) return;
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->done; });
}

void TaskHandle::abort_and_join() const {
  abort();
  join();
}

bool TaskHandle::finished() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->done;
}

Runtime::Runtime(std::size_t workers) {
  // With workers = 0 on a two-core machine, max(0, 4, 2) gives 4 workers. A hardware_concurrency
  // of 0 also leaves the pool at the minimum of 4.
  std::size_t n = std::max<std::size_t>({workers, min_workers, std::thread::hardware_concurrency()});
  workers_.reserve(n);
  live_workers_ = n;
  for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown(std::chrono::milliseconds grace) {
  std::deque<std::shared_ptr<detail::TaskState>> dropped;
  std::vector<Owned> threads;
  {
    std::lock_guard lock(mutex_);
    // workers_ is empty after a finished shutdown, so a second call, such as the destructor's
    // after an explicit shutdown, returns here.
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    dropped.swap(queue_);
    threads.swap(threads_);
    // Running tasks are stopped under the lock, so a worker cannot remove them from running_ in
    // the meantime.
    for (auto& task : running_) task->stop.request_stop();
  }
  ready_.notify_all();
  // Dropped tasks never run; finish() wakes anyone already joining them.
  for (auto& task : dropped) {
    task->stop.request_stop();
    task->finish();
  }
  // One deadline covers every thread and worker together, so grace bounds the whole wait, not each
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (auto& t : threads) t.thread.request_stop();
  for (auto& t : threads) {
    std::unique_lock lock(t.state->mutex);
    // Only a thread that reported done is joined; any other is detached, so the jthread destructor
    // does not block on it.
    if (t.state->ended.wait_until(lock, deadline, [&] { return t.state->done; })) {
      lock.unlock();
      t.thread.join();
    } else {
      lock.unlock();
      t.thread.detach();
    }
  }
  {
    std::unique_lock lock(mutex_);
    idle_.wait_until(lock, deadline, [&] { return live_workers_ == 0; });
  }
  // live_workers_ counts the whole pool, so workers are joined only when every worker has ended;
  // otherwise each one is detached.
  for (auto& w : workers_) {
    bool ended;
    {
      std::lock_guard lock(mutex_);
      ended = live_workers_ == 0;
    }
    if (ended) w.join();
    else w.detach();
  }
  workers_.clear();
}

void Runtime::work() {
  for (;;) {
    std::shared_ptr<detail::TaskState> task;
    {
      std::unique_lock lock(mutex_);
      // Once stopping_ is set, shutdown has already emptied the queue, so each woken worker counts
      // itself out and returns.
      ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        if (--live_workers_ == 0) idle_.notify_all();
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
      // Listed so that shutdown can stop it while it runs.
      running_.push_back(task);
    }
    task->run();
    std::lock_guard lock(mutex_);
    std::erase(running_, task);
  }
}

TaskHandle Runtime::spawn(Task task) {
  auto state = std::make_shared<detail::TaskState>();
  state->task = std::move(task);
  {
    std::lock_guard lock(mutex_);
    // After shutdown the task never runs; the handle it returns is already finished.
    if (stopping_) {
      state->stop.request_stop();
      state->finish();
      return TaskHandle(state);
    }
    queue_.push_back(state);
  }
  ready_.notify_one();
  return TaskHandle(state);
}

TaskHandle Runtime::spawn_thread(Task task) {
  auto state = std::make_shared<detail::TaskState>();
  state->task = std::move(task);
  std::lock_guard lock(mutex_);
  if (stopping_) {
    state->stop.request_stop();
    state->finish();
    return TaskHandle(state);
  }
  // Threads that have ended are joined here, so the list stays short.
  std::erase_if(threads_, [](const Owned& t) { return TaskHandle(t.state).finished(); });
  threads_.push_back({state, std::jthread([state](std::stop_token runtime_stop) {
                        // Forwards the runtime's stop (the jthread's request_stop in shutdown) to
                        // the task's own source, so one token serves both abort and shutdown.
                        std::stop_callback forward(runtime_stop, [&] { state->stop.request_stop(); });
                        state->run();
                      })});
  return TaskHandle(state);
}

TaskHandle Runtime::interval(std::chrono::nanoseconds period, std::function<bool(std::stop_token)> tick) {
  return spawn_thread([period, tick = std::move(tick)](std::stop_token stop) {
    // next advances by whole periods from the start, not from each tick's end. With 10 ms, a tick
    // at 10 ms that takes 15 ms runs the next at once, around 25 ms, then at 30 ms.
    auto next = std::chrono::steady_clock::now() + period;
    while (sleep_until(stop, next)) {
      if (!tick(stop)) return;
      next += period;
    }
  });
}

bool sleep_until(std::stop_token stop, std::chrono::steady_clock::time_point deadline) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // The predicate is always false, so the wait ends only at the deadline or on a stop. A deadline
  // already past returns true at once unless a stop was requested.
  return !cv.wait_until(lock, stop, deadline, [] { return false; }) && !stop.stop_requested();
}

}  // namespace qs
