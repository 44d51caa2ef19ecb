// The GTK and WebKitGTK shell: the windows, the main view with its bridge
// and asset scheme, dialogs and the browser. One file per job: gtk_host.cpp
// (web context, main view, loop, dispatch), window.cpp (chrome, drag and
// resize, titles), bridge.cpp (script messages, the sender check, events to
// pages), scheme.cpp (the asset scheme), dialogs.cpp, automation.cpp.
//
// All GTK and WebKit calls happen on the window thread (the main thread,
// which runs gtk_main); other threads reach it only through dispatch().
#pragma once

#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/host.hpp"
#include "shell/gtk/switches.hpp"
#include "shell/scripted_dialogs.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace qs::gtk {

// The origin the main view's pages come from.
inline constexpr const char* app_scheme = "quelvari";
inline constexpr const char* app_origin = "quelvari://app";
inline constexpr const char* main_url = "quelvari://app/index.html";

class GtkHost : public Host {
 public:
  GtkHost(App& app, const AssetTable& assets, Options options);
  ~GtkHost() override;

  // Creates the web context (asset scheme, automation) before launch.
  void prepare();
  // Creates the window "main" with its view (not in automation mode).
  Result<void> create_main_window();
  // Runs the window event loop until no window is left.
  void run();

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

  struct Window;

 private:
  friend struct ViewSignals;
  friend struct WindowSignals;
  friend struct BridgeSignals;
  friend struct SchemeSignals;
  friend struct AutomationSignals;

  WebKitWebView* create_main_view(bool automation);
  void register_asset_scheme();
  void allow_automation();
  WebKitUserContentManager* make_bridge_content(const std::string& key);
  // The main window around `view`: frameless, sized, with its icon, and
  // drag and resize by the pointer.
  GtkWindow* make_frameless_window(WebKitWebView* view);
  Window& add_window(const std::string& label, GtkWindow* window, WebKitWebView* view, bool has_bridge);
  Window* find(const std::string& label);
  Window* find(GtkWidget* widget);
  void on_destroyed(GtkWidget* widget);
  void with_window(const std::string& label, std::function<void(Window&)> work);
  void begin_ending();
  void track_dialog(GtkWidget* dialog);
  std::optional<std::filesystem::path> run_file_dialog(const FileDialog& request, bool save);

  App& app_;
  const AssetTable& assets_;
  Options options_;
  std::unique_ptr<ScriptedDialogs> scripted_;
  std::thread::id window_thread_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows_;  // window thread only
  std::map<std::string, std::string> pending_titles_;        // window thread only
  std::set<GtkWidget*> dialogs_;                             // open dialogs; window thread only
  bool had_window_ = false;
  // Set once the last window has gone: the loop keeps serving the workers
  // while the application shuts down, and no dialog or window opens again.
  std::atomic<bool> ending_{false};
  std::thread ender_;
};

}  // namespace qs::gtk
