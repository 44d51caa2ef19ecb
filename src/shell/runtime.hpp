// The asynchronous run time: a fixed pool of workers for command bodies and
// listeners, dedicated threads for long-lived loops (the playback clock), and
// handles that abort and join a task.
//
// Dialogs and device polls hold a worker for their whole length, so the pool
// has at least four workers whatever the core count.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace qs {

using Task = std::function<void(std::stop_token)>;

namespace detail {
struct TaskState;
}

// A handle of a spawned task. Copies share the task. Aborting asks the task
// to stop through its stop token (a task not started yet never runs);
// joining waits until it has ended.
class TaskHandle {
 public:
  TaskHandle() = default;
  void abort() const;
  void join() const;
  // abort() then join(); never call it from inside the task itself.
  void abort_and_join() const;
  bool finished() const;
  bool valid() const { return state_ != nullptr; }

 private:
  friend class Runtime;
  explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TaskState> state_;
};

class Runtime {
 public:
  static constexpr std::size_t min_workers = 4;

  explicit Runtime(std::size_t workers = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs the task on a worker of the pool.
  TaskHandle spawn(Task task);
  // Runs the task on a thread of its own (loops that live long).
  TaskHandle spawn_thread(Task task);
  // Calls `tick` every `period` on a thread of its own, at a fixed rate (a
  // late tick does not shift the ones after it), until it returns false or
  // the handle is aborted.
  TaskHandle interval(std::chrono::nanoseconds period, std::function<bool(std::stop_token)> tick);

  std::size_t worker_count() const { return workers_.size(); }

  // Stops taking tasks, aborts queued and running ones, and joins the
  // workers and threads. A task that does not end within `grace` (one that
  // waits for a dialog whose window is gone, say) is left behind, detached.
  void shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  void work();

  std::mutex mutex_;  // guards queue_, stopping_, threads_
  std::condition_variable ready_;
  std::deque<std::shared_ptr<detail::TaskState>> queue_;
  std::vector<std::shared_ptr<detail::TaskState>> running_;  // tasks the workers run now
  std::condition_variable idle_;  // a worker has ended
  std::size_t live_workers_ = 0;
  struct Owned {
    std::shared_ptr<detail::TaskState> state;
    std::jthread thread;
  };
  std::vector<Owned> threads_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Sleeps until `deadline` or until a stop is requested; false when stopped.
bool sleep_until(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
inline bool sleep_for(std::stop_token stop, std::chrono::steady_clock::duration d) {
  return sleep_until(std::move(stop), std::chrono::steady_clock::now() + d);
}

}  // namespace qs
