// The host: the web context, the main view, the event loop and dispatch to the window thread.
#include "shell/gtk/gtk_host.hpp"

#include "qs/settings.hpp"
#include "shell/fatal.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/window.hpp"

namespace qs::gtk {

// Pages of the main view come from the asset scheme only; new windows are refused.
struct ViewSignals {
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (!uri.starts_with(std::string(app_origin) + "/") && uri != "about:blank") {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // The page draws its own context menus.
  static gboolean context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
  }
};

GtkHost::GtkHost(App& app, const AssetTable& assets, Options options)
    : app_(app), assets_(assets), options_(std::move(options)), window_thread_(std::this_thread::get_id()) {
#if QS_TEST_SWITCHES
  if (options_.dialog_answers) {
    scripted_ = std::make_unique<ScriptedDialogs>();
    scripted_->set_answer_file(*options_.dialog_answers);
    // What was asked goes beside the answers, one JSON line each, for the tests to read.
    auto log = options_.dialog_answers->string() + ".asked";
    scripted_->set_observer([log](const std::string& kind, const std::string& title, const std::string& text) {
      if (FILE* f = std::fopen(log.c_str(), "a")) {
        std::fputs((Json{{"dialog", kind}, {"title", title}, {"text", text}}.dump() + "\n").c_str(), f);
        std::fclose(f);
      }
    });
  }
#endif
}

GtkHost::~GtkHost() {
  if (context_) g_object_unref(context_);
}

void GtkHost::prepare() {
  std::string id(settings::identifier);
  std::string data = std::string(g_get_user_data_dir()) + "/" + id + "/webview";
  std::string cache = std::string(g_get_user_cache_dir()) + "/" + id + "/webview";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  register_asset_scheme();
#if QS_TEST_SWITCHES
  if (options_.automation) allow_automation();
#endif
}

WebKitWebView* GtkHost::create_main_view(bool automation) {
  std::string key = make_bridge_key();
  if (key.empty()) fatal("no random source for the bridge's key");
  WebKitUserContentManager* content = make_bridge_content(key);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);  // the view holds it
  WebKitSettings* s = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
  // The page draws 2D canvases and plain boxes; measured without a GPU, compositing made the
  // first page later and the processes about 100 MiB larger (make bench: startup).
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "decide-policy", G_CALLBACK(ViewSignals::decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(ViewSignals::create_view), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(ViewSignals::context_menu), this);
  GtkWindow* window = make_frameless_window(view);

  auto& w = add_window("main", window, view, true);
  w.content = content;
  w.bridge_key = key;
  w.frameless = true;
  webkit_web_view_load_uri(view, main_url);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  return view;
}

Result<void> GtkHost::create_main_window() {
  create_main_view(false);
  return {};
}

void GtkHost::run() {
  gtk_main();
  if (ender_.joinable()) ender_.join();
}

void GtkHost::begin_ending() {
  if (ending_.exchange(true)) return;
  // A dialog left open answers Cancel (or nothing) as it goes.
  for (GtkWidget* dialog : std::set<GtkWidget*>(dialogs_)) gtk_widget_destroy(dialog);
  // Tasks that wait for the window thread (a size query, a dialog) must
  // still get their answer while the run time stops, so the loop goes on
  // until the application has shut down.
  ender_ = std::thread([this] {
    app_.shutdown();
    dispatch([] { gtk_main_quit(); });
  });
}

void GtkHost::dispatch(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

bool GtkHost::on_window_thread() const { return std::this_thread::get_id() == window_thread_; }

bool GtkHost::open_uri(const std::string& uri) {
  GError* error = nullptr;
  gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

}  // namespace qs::gtk
