// What the back end needs from the platform: the window thread, windows,
// dialogs, the browser, and delivering events to the pages.
//
// The GTK shell (shell/gtk) and the headless shell of tests and tools
// (shell/headless_host) implement it. Every method may be called from any
// thread unless it says otherwise; the implementation marshals to the window
// thread itself.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct MessageBox {
  enum class Icon { Info, Warning };
  enum class Buttons { Ok, OkCancel };
  std::string title;
  std::string text;
  Icon icon = Icon::Info;
  Buttons buttons = Buttons::Ok;
  // The window that owns the box and takes no input while it is open;
  // empty for a box without owner.
  std::string owner;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "opn"
};

struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::filesystem::path> directory;
  std::optional<std::string> file_name;  // prefilled name of a save dialog
  std::string owner;
};

enum class SizeState { Fullscreen, Maximized, Default };

class Host {
 public:
  virtual ~Host() = default;

  // Runs `work` on the window thread, after the calls queued before it.
  // The one way worker threads reach GTK, the web views and the windows.
  virtual void dispatch(std::function<void()> work) = 0;
  virtual bool on_window_thread() const = 0;

  // Hands an event to the script of every window (fire and forget).
  virtual void emit_to_pages(std::string_view event, const std::string& payload_json) = 0;

  // Window operations on the window named by its label. They are queued to
  // the window thread and return without waiting for the window to change,
  // but for size_state, which waits for the answer.
  virtual void start_drag(const std::string& window) = 0;
  virtual void minimize(const std::string& window) = 0;
  virtual void maximize(const std::string& window) = 0;
  virtual void unmaximize(const std::string& window) = 0;
  virtual void close(const std::string& window) = 0;
  virtual void set_title(const std::string& window, const std::string& title) = 0;
  virtual SizeState size_state(const std::string& window) = 0;

  // Opens a window of its own on an outside page: its own web context, no
  // bridge and no asset scheme. Its events reach the window-event hooks;
  // `close` closes it like any other window.
  virtual void open_browser_window(const std::string& label, const std::string& title, const std::string& url) = 0;

  // Dialogs block the calling thread until they close; never call them on
  // the window thread. A file dialog gives nothing when cancelled.
  virtual bool message_box(const MessageBox& box) = 0;  // true for OK
  virtual std::optional<std::filesystem::path> pick_open_file(const FileDialog& dialog) = 0;
  virtual std::optional<std::filesystem::path> pick_save_file(const FileDialog& dialog) = 0;

  // Asks the system to open an address in the default browser; blocks until
  // the system has taken or refused the request.
  virtual bool open_uri(const std::string& uri) = 0;
};

}  // namespace qs
