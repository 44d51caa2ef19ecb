// The assembled application on a headless host, for tests of commands:
// invoke() runs a command through the router and waits for its answer;
// what reaches the pages, the windows and the dialogs is recorded.
#pragma once

#include "application/assemble.hpp"
#include "shell/app.hpp"
#include "shell/headless_host.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::testing {

struct Reply {
  bool ok;
  Json value;
};

struct Record {
  std::string kind;  // "event", "window", "dialog", "system"
  std::string name;
  Json value;
};

class Harness {
 public:
  explicit Harness(std::vector<std::string> command_line = {"quelvari-studio"},
                   std::vector<std::string> dialog_answers = {},
                   const std::function<void(App&)>& before_launch = {})
      : host_([this](const std::string& kind, const std::string& name, const Json& value) {
          std::lock_guard lock(mutex_);
          records_.push_back({kind, name, value});
        }) {
    for (auto& a : dialog_answers) host_.dialogs().add_answer(std::move(a));
    assemble(app_);
    if (before_launch) before_launch(app_);  // states put in place here win over the plugins' own
    app_.set_command_line(std::move(command_line));
    window_thread_ = std::thread([this] { host_.run(); });
    on_window_thread([this] {
      auto launched = app_.launch(host_, [this]() -> Result<void> {
        host_.create_window("main");
        return {};
      });
      if (!launched) throw std::runtime_error(launched.error());
    });
  }
  ~Harness() {
    host_.quit();
    window_thread_.join();
    app_.shutdown();
  }

  App& app() { return app_; }
  HeadlessHost& host() { return host_; }
  void answer_dialog(std::string answer) { host_.dialogs().add_answer(std::move(answer)); }

  Reply invoke(const std::string& name, Json args = Json::object()) {
    std::promise<Reply> promise;
    auto future = promise.get_future();
    host_.dispatch([&] {
      app_.invoke(name, std::move(args), "main", [&](bool ok, const Json& v) { promise.set_value({ok, v}); });
    });
    return future.get();
  }

  // An event from the page, as the bridge hands it over.
  void page_event(const std::string& event, const Json& payload) {
    on_window_thread([&] { app_.page_event(event, payload); });
  }

  // The main window's title once the operations queued so far have run.
  std::string title() {
    on_window_thread([] {});
    return host_.title("main");
  }

  std::vector<Record> records(const std::string& kind) {
    on_window_thread([] {});
    std::lock_guard lock(mutex_);
    std::vector<Record> out;
    for (const auto& r : records_)
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  // Waits up to two seconds for `count` records of that kind.
  std::vector<Record> wait_for(const std::string& kind, std::size_t count) {
    for (int i = 0; i < 200; ++i) {
      auto found = records(kind);
      if (found.size() >= count) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return records(kind);
  }

  void on_window_thread(const std::function<void()>& work) {
    std::promise<void> done;
    host_.dispatch([&] {
      try {
        work();
        done.set_value();
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
    done.get_future().get();
  }

 private:
  HeadlessHost host_;
  App app_;
  std::thread window_thread_;
  std::mutex mutex_;  // guards records_
  std::vector<Record> records_;
};

}  // namespace qs::testing
