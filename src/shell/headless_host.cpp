/*
 * Implements the host without a display. A queue drained by run() plays the window thread, windows
 * are records of a title and size flags in a map, dialogs come from the scripted set, and each
 * visible effect is reported to the observer. Window operations are dispatched, change the record
 * under mutex_, and report only after releasing it. report has a mutex of its own, so observer
 * calls never overlap and never run while mutex_ is held.
 */
#include "shell/headless_host.hpp"

#include <future>
#include <memory>

namespace qs {

HeadlessHost::HeadlessHost(Observer observer) : observer_(std::move(observer)) {
  // Each scripted dialog is reported with kind "dialog", the dialog's kind as the name, and its
  // title and text.
  dialogs_.set_observer([this](const std::string& kind, const std::string& title, const std::string& text) {
    report("dialog", kind, Json{{"title", title}, {"text", text}});
  });
}

void HeadlessHost::report(const std::string& kind, const std::string& name, const Json& value) {
  std::lock_guard lock(report_mutex_);
  if (observer_) observer_(kind, name, value);
}

void HeadlessHost::create_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.try_emplace(label);
}

bool HeadlessHost::has_window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

std::string HeadlessHost::title(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? std::string() : it->second.title;
}

void HeadlessHost::set_window_event_sink(std::function<void(WindowEvent&)> sink) {
  window_event_sink_ = std::move(sink);
}

// The sink runs without mutex_ held, so a hook may call back into the host. If the window vanished
// during the hook (erase gives 0), neither the close report nor Destroyed follows.
void HeadlessHost::user_close(const std::string& label) {
  dispatch([this, label] {
    if (!has_window(label)) return;
    WindowEvent request{label, WindowEvent::Kind::CloseRequested};
    if (window_event_sink_) window_event_sink_(request);
    if (request.prevent_close) return;
    {
      std::lock_guard lock(mutex_);
      if (windows_.erase(label) == 0) return;
    }
    report("window", "close", label);
    WindowEvent destroyed{label, WindowEvent::Kind::Destroyed};
    if (window_event_sink_) window_event_sink_(destroyed);
  });
}

// The lock is released around each piece of work, so the work can dispatch or call locking methods
// without deadlock. The inner loop drains the whole queue before quit_ is checked again, so work
// queued before quit() still runs. Work queued after the loop has ended never runs.
void HeadlessHost::run() {
  std::unique_lock lock(mutex_);
  window_thread_ = std::this_thread::get_id();
  while (!quit_) {
    wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    while (!queue_.empty()) {
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }
}

void HeadlessHost::quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  wake_.notify_all();
}

void HeadlessHost::dispatch(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  wake_.notify_all();
}

bool HeadlessHost::on_window_thread() const {
  std::lock_guard lock(mutex_);
  return window_thread_ == std::this_thread::get_id();
}

void HeadlessHost::emit_to_pages(std::string_view event, const std::string& payload_json) {
  // Json::parse throws on a payload that is not valid JSON.
  report("event", std::string(event), Json::parse(payload_json));
}

// change runs while mutex_ is held, so it must not call methods that take that lock. An unknown
// window gets neither a change nor a report.
void HeadlessHost::window_op(const std::string& window, const std::string& op, std::function<void(Window&)> change) {
  dispatch([this, window, op, change = std::move(change)] {
    {
      std::lock_guard lock(mutex_);
      auto it = windows_.find(window);
      if (it == windows_.end()) return;
      change(it->second);
    }
    report("window", op, window);
  });
}

void HeadlessHost::start_drag(const std::string& window) {
  // Nothing moves without a display; the drag is only reported.
  window_op(window, "drag", [](Window&) {});
}
void HeadlessHost::minimize(const std::string& window) {
  window_op(window, "minimize", [](Window& w) { w.minimized = true; });
}
void HeadlessHost::maximize(const std::string& window) {
  window_op(window, "maximize", [](Window& w) { w.maximized = true; });
}
void HeadlessHost::unmaximize(const std::string& window) {
  window_op(window, "unmaximize", [](Window& w) { w.maximized = false; });
}

void HeadlessHost::close(const std::string& window) {
  dispatch([this, window] {
    {
      std::lock_guard lock(mutex_);
      if (windows_.erase(window) == 0) return;
    }
    report("window", "close", window);
  });
}

void HeadlessHost::set_title(const std::string& window, const std::string& title) {
  dispatch([this, window, title] {
    {
      std::lock_guard lock(mutex_);
      auto it = windows_.find(window);
      if (it == windows_.end()) return;
      it->second.title = title;
    }
    report("window", "set_title", title);
  });
}

// Never reports Fullscreen, and a minimised record does not change the answer.
SizeState HeadlessHost::size_state(const std::string& window) {
  auto read = [this, window] {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.maximized ? SizeState::Maximized : SizeState::Default;
  };
  if (on_window_thread()) return read();
  // Read after the operations queued before, as the window thread sees them.
  auto answer = std::make_shared<std::promise<SizeState>>();
  auto future = answer->get_future();
  dispatch([answer, read] { answer->set_value(read()); });
  return future.get();
}

void HeadlessHost::open_browser_window(const std::string& label, const std::string& title, const std::string& url) {
  dispatch([this, label, title, url] {
    {
      std::lock_guard lock(mutex_);
      // operator[] creates the record when the label is new; otherwise the existing record is only
      // retitled and reported again.
      windows_[label].title = title;
    }
    report("window", "open", Json{{"label", label}, {"url", url}});
  });
}

bool HeadlessHost::message_box(const MessageBox& box) { return dialogs_.message_box(box); }
std::optional<std::filesystem::path> HeadlessHost::pick_open_file(const FileDialog& d) {
  return dialogs_.pick_open_file(d);
}
std::optional<std::filesystem::path> HeadlessHost::pick_save_file(const FileDialog& d) {
  return dialogs_.pick_save_file(d);
}

bool HeadlessHost::open_uri(const std::string& uri) {
  // Always succeeds; the address is only reported.
  report("system", "open_uri", uri);
  return true;
}

}  // namespace qs
