// The application: its plugins, application commands, shared states, setup
// step, event listeners and the routing of every invoke.
//
// main() assembles an App and hands it to a shell (the GTK shell, or the
// headless one of tests and tools), which calls launch() and then runs the
// window event loop.
#pragma once

#include "shell/command.hpp"
#include "shell/host.hpp"
#include "shell/json.hpp"
#include "shell/runtime.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qs {

// Delivers the one answer of an invoke: ok with the value, or not ok with
// the error value. Called once, from any thread.
using ReplyFn = std::function<void(bool ok, const Json& value)>;
// Takes, in place of the ReplyFn, a success answer its command wrote as JSON
// text (Call::answer_text), as written. Called once, from any thread.
using TextReplyFn = std::function<void(std::string text)>;

// Back-end listener of an interface event: receives the payload as JSON text.
using Listener = std::function<void(const std::string& payload)>;

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- assembly, before launch ---------------------------------------------
  void add_plugin(Plugin plugin);
  void set_commands(CommandTable commands);
  void set_setup(std::function<void(App&)> setup);
  void set_update_check(std::function<void(App&, std::stop_token)> check);

  // A shared state, one per type, reachable from every thread for the life
  // of the process; each state guards itself.
  template <class T>
  T& manage(std::shared_ptr<T> state) {
    std::unique_lock lock(states_mutex_);
    auto& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::move(state);
    return *static_cast<T*>(slot.get());
  }
  template <class T, class... Args>
  T& manage_new(Args&&... args) {
    return manage<T>(std::make_shared<T>(std::forward<Args>(args)...));
  }
  template <class T>
  T* try_state() const {
    std::shared_lock lock(states_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // --- running ---------------------------------------------------------------
  // The bytes of the first plugin route whose "/<prefix>/" begins `path`, or nothing (the
  // asset scheme asks before it looks among the interface's files).
  std::optional<std::string> serve_bytes(std::string_view path) const;

  // The command line as the setup step sees it (the program's path first).
  void set_command_line(std::vector<std::string> args) { command_line_ = std::move(args); }
  const std::vector<std::string>& command_line() const { return command_line_; }

  // Runs every plugin's setup (in name order), then `create_main_window`,
  // then the application's setup step, then starts the update check. The
  // error is the failure text that follows "Unable to launch the application".
  Result<void> launch(Host& host, const std::function<Result<void>()>& create_main_window);

  Host& host() const { return *host_; }
  Runtime& runtime();

  // Routes one invoke from a page. Exactly one of `reply` and `text_reply` is
  // called, once; without a `text_reply`, an answer written as text reaches
  // `reply` as its value.
  void invoke(std::string_view name, Json args, std::string window, ReplyFn reply, TextReplyFn text_reply = {});

  // Back end to every page's listeners.
  void emit(std::string_view event, const Json& payload);

  // Interface event listeners. They run on the window thread when the event
  // arrives, in arrival order, so they must be quick.
  void listen(std::string event, Listener listener);
  // An event from a page: the back end's listeners, then every page's.
  void page_event(const std::string& event, const Json& payload);

  // Called by the shell on the window thread for each window event.
  void window_event(WindowEvent& event);

  // After the event loop: the run time aborts the tasks under way and ends
  // its workers, then the plugins' teardown steps run.
  void shutdown();

 private:
  const Plugin* find_plugin(std::string_view name) const;
  struct Replies {
    ReplyFn value;
    TextReplyFn text;
  };
  void run_command(const Command& command, Call call, Replies replies);

  std::vector<Plugin> plugins_;
  CommandTable commands_;
  std::function<void(App&)> setup_;
  std::function<void(App&, std::stop_token)> update_check_;
  std::vector<std::string> command_line_;
  Host* host_ = nullptr;

  mutable std::shared_mutex states_mutex_;  // guards states_
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

  std::mutex listeners_mutex_;  // guards listeners_
  std::multimap<std::string, Listener, std::less<>> listeners_;

  std::atomic<bool> torn_down_{false};
  std::once_flag runtime_once_;
  std::unique_ptr<Runtime> runtime_;
};

template <class T>
T& Call::state(std::string_view param) const {
  if (T* s = app_.template try_state<T>()) return *s;
  refuse_state(param);
}

}  // namespace qs
