// A shell without a display, for tests and tools: the window thread is a
// queue run by run(), windows are records, dialogs are scripted, and what
// reaches the pages or the windows is reported to an observer.
#pragma once

#include "shell/command.hpp"
#include "shell/host.hpp"
#include "shell/json.hpp"
#include "shell/scripted_dialogs.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qs {

class HeadlessHost : public Host {
 public:
  // kind: "event" (name, payload), "window" (operation, value), "dialog"
  // (kind, {title, text}), "system" (operation, value).
  using Observer = std::function<void(const std::string& kind, const std::string& name, const Json& value)>;

  explicit HeadlessHost(Observer observer = {});

  ScriptedDialogs& dialogs() { return dialogs_; }
  void create_window(const std::string& label);
  bool has_window(const std::string& label) const;
  std::string title(const std::string& label) const;

  // Receives the window events of the windows here (the app's window_event).
  void set_window_event_sink(std::function<void(WindowEvent&)> sink);
  // A user's close of the window: CloseRequested, then, unless a hook kept
  // the window open, the window goes and Destroyed follows.
  void user_close(const std::string& label);

  // Runs queued work on the calling thread, which becomes the window thread,
  // until quit() is called.
  void run();
  void quit();

  void dispatch(std::function<void()> work) override;
  bool on_window_thread() const override;
  void emit_to_pages(std::string_view event, const std::string& payload_json) override;
  void start_drag(const std::string& window) override;
  void minimize(const std::string& window) override;
  void maximize(const std::string& window) override;
  void unmaximize(const std::string& window) override;
  void close(const std::string& window) override;
  void set_title(const std::string& window, const std::string& title) override;
  SizeState size_state(const std::string& window) override;
  void open_browser_window(const std::string& label, const std::string& title, const std::string& url) override;
  bool message_box(const MessageBox& box) override;
  std::optional<std::filesystem::path> pick_open_file(const FileDialog& dialog) override;
  std::optional<std::filesystem::path> pick_save_file(const FileDialog& dialog) override;
  bool open_uri(const std::string& uri) override;

 private:
  struct Window {
    std::string title;
    bool maximized = false;
    bool minimized = false;
  };
  void report(const std::string& kind, const std::string& name, const Json& value);
  void window_op(const std::string& window, const std::string& op, std::function<void(Window&)> change);

  Observer observer_;
  std::function<void(WindowEvent&)> window_event_sink_;  // set before run()
  ScriptedDialogs dialogs_;
  mutable std::mutex mutex_;  // guards queue_, windows_, quit_, window_thread_
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::map<std::string, Window> windows_;
  bool quit_ = false;
  std::thread::id window_thread_;
  std::mutex report_mutex_;  // one observer call at a time
};

}  // namespace qs
