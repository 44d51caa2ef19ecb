#include "shell/gtk/gtk_host.hpp"

#include "qs/settings.hpp"
#include "shell/bridge_sender.hpp"
#include "shell/fatal.hpp"
#include "shell/gtk/bridge_script.hpp"

#include <cmath>
#include <future>

namespace qs::gtk {

namespace {
constexpr int min_width = 1250;
constexpr int min_height = 600;
constexpr int resize_border = 6;  // pixels along each edge of a frameless window that start a resize
}  // namespace

struct GtkHost::Window {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;  // main views only
  bool has_bridge = false;
  std::string bridge_key;  // carried by every message of the view's bridge script
  bool frameless = false;
  int width = 0;
  int height = 0;
  GdkWindowState state = GdkWindowState(0);
  // The last press of a mouse button on the view, and a move armed by
  // start_drag that starts on the first motion beyond the drag threshold.
  bool have_press = false;
  guint press_button = 0;
  double press_x = 0, press_y = 0;
  bool drag_armed = false;
};

// GObject signal handlers; each finds its window by the widget.
struct Callbacks {
  static gboolean delete_event(GtkWidget* widget, GdkEvent*, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    auto* w = host->find(widget);
    if (w == nullptr) return FALSE;
    WindowEvent event{w->label, WindowEvent::Kind::CloseRequested};
    host->app_.window_event(event);
    return event.prevent_close ? TRUE : FALSE;
  }

  static void destroy(GtkWidget* widget, gpointer host_ptr) { static_cast<GtkHost*>(host_ptr)->on_destroyed(widget); }

  // A tooltip belongs to the element that was under the pointer. Once the window has moved or
  // changed size (maximised from the keyboard, say), that element may lie elsewhere while the
  // pointer rests, and the system keeps the tooltip until the pointer moves again: drop it.
  // The view gives itself a tooltip again with the next element that has one.
  static void drop_tooltip(WebKitWebView* view) {
    if (view == nullptr || !gtk_widget_get_has_tooltip(GTK_WIDGET(view))) return;
    gtk_widget_set_has_tooltip(GTK_WIDGET(view), FALSE);
    gtk_widget_trigger_tooltip_query(GTK_WIDGET(view));
  }

  static gboolean configure(GtkWidget* widget, GdkEventConfigure* e, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    auto* w = host->find(widget);
    if (w != nullptr) drop_tooltip(w->view);
    if (w == nullptr || (w->width == e->width && w->height == e->height)) return FALSE;
    w->width = e->width;
    w->height = e->height;
    WindowEvent event{w->label, WindowEvent::Kind::Resized};
    host->app_.window_event(event);
    return FALSE;
  }

  static gboolean window_state(GtkWidget* widget, GdkEventWindowState* e, gpointer host_ptr) {
    if (auto* w = static_cast<GtkHost*>(host_ptr)->find(widget)) w->state = e->new_window_state;
    return FALSE;
  }

  // The edge under the pointer of a frameless window, if any.
  static std::optional<GdkWindowEdge> edge_at(GtkHost::Window& w, double x, double y) {
    if (!w.frameless || (w.state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))) return std::nullopt;
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(w.window));
    int height = gtk_widget_get_allocated_height(GTK_WIDGET(w.window));
    bool left = x < resize_border, right = x >= width - resize_border;
    bool top = y < resize_border, bottom = y >= height - resize_border;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
  }

  static gboolean button_press(GtkWidget* view, GdkEventButton* e, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    auto* w = host->find(view);
    if (w == nullptr) return FALSE;
    w->drag_armed = false;
    w->have_press = e->type == GDK_BUTTON_PRESS;
    w->press_button = e->button;
    w->press_x = e->x_root;
    w->press_y = e->y_root;
    if (e->button == GDK_BUTTON_PRIMARY && e->type == GDK_BUTTON_PRESS) {
      if (auto edge = edge_at(*w, e->x, e->y)) {
        gtk_window_begin_resize_drag(w->window, *edge, static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                                     static_cast<gint>(e->y_root), e->time);
        return TRUE;
      }
    }
    return FALSE;
  }

  static gboolean button_release(GtkWidget* view, GdkEventButton*, gpointer host_ptr) {
    if (auto* w = static_cast<GtkHost*>(host_ptr)->find(view)) w->drag_armed = false;
    return FALSE;
  }

  static gboolean motion(GtkWidget* view, GdkEventMotion* e, gpointer host_ptr) {
    auto* w = static_cast<GtkHost*>(host_ptr)->find(view);
    if (w == nullptr || !w->drag_armed) return FALSE;
    if (!(e->state & GDK_BUTTON1_MASK)) {
      w->drag_armed = false;
      return FALSE;
    }
    int threshold = 8;
    g_object_get(gtk_widget_get_settings(view), "gtk-dnd-drag-threshold", &threshold, nullptr);
    if (std::hypot(e->x_root - w->press_x, e->y_root - w->press_y) < threshold) return FALSE;
    w->drag_armed = false;
    gtk_window_begin_move_drag(w->window, GDK_BUTTON_PRIMARY, static_cast<gint>(e->x_root),
                               static_cast<gint>(e->y_root), e->time);
    return TRUE;
  }

  // Pages of the main view come from the asset scheme only; new windows are refused.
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

  static void scheme_request(WebKitURISchemeRequest* request, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto plugin_bytes = host->app_.serve_bytes(path);
    auto served = plugin_bytes
                      ? Result<ServedAsset>(ServedAsset{path, "application/octet-stream", std::move(*plugin_bytes), {}})
                      : serve_asset(host->assets_, path);
    if (!served) {
      GError* error = g_error_new_literal(g_quark_from_static_string("qs-assets"), 404, served.error().c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
    if (!served->csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", served->csp.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // One message of the page's bridge: {"kind":"invoke","name","args"} or {"kind":"emit","event","payload"}.
  static gboolean script_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    GtkHost::Window* sender = nullptr;
    for (auto& [label, w] : host->windows_)
      if (w->content == content) sender = w.get();
    const char* uri = sender ? webkit_web_view_get_uri(sender->view) : nullptr;
    char* text = jsc_value_to_string(value);
    Json message = Json::parse(text ? text : "", nullptr, false);
    g_free(text);
    // Any frame of the view can post here; only the top frame's bridge script has the key.
    BridgeSender from{sender && sender->has_bridge, uri ? uri : "",
                      sender ? std::string_view(sender->bridge_key) : std::string_view()};
    if (!accepts_bridge_message(from, app_origin, message)) {
      webkit_script_message_reply_return_error_message(reply, bridge_refusal);
      return TRUE;
    }
    if (!message.contains("kind")) {
      webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
      return TRUE;
    }
    // Answers may come from any thread; they go back to the page on this one.
    webkit_script_message_reply_ref(reply);
    JSCContext* js = jsc_value_get_context(value);
    g_object_ref(js);
    auto answer = [host, reply, js](bool ok, const Json& v) {
      std::string envelope = Json{{ok ? "ok" : "error", v}}.dump(-1, ' ', false, Json::error_handler_t::replace);
      host->dispatch([reply, js, envelope] {
        JSCValue* result = jsc_value_new_string(js, envelope.c_str());
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
      });
    };
    if (message["kind"] == "invoke" && message.value("name", Json()).is_string()) {
      host->app_.invoke(message["name"].get<std::string>(), message.value("args", Json::object()), sender->label,
                        answer);
    } else if (message["kind"] == "emit" && message.value("event", Json()).is_string()) {
      host->app_.page_event(message["event"].get<std::string>(), message.value("payload", Json()));
      answer(true, nullptr);
    } else {
      answer(false, "malformed bridge message");
    }
    return TRUE;
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer host_ptr) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "quelvari-studio");
    webkit_application_info_set_version(info, 1, 2, 1);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), host_ptr);
  }

  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    if (auto* w = host->find("main")) return w->view;
    return host->create_main_view(true);
  }
};

GtkHost::GtkHost(App& app, const AssetTable& assets, Options options)
    : app_(app), assets_(assets), options_(std::move(options)), window_thread_(std::this_thread::get_id()) {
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
  webkit_web_context_register_uri_scheme(context_, app_scheme, Callbacks::scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(Callbacks::automation_started), this);
  }
}

GtkHost::Window& GtkHost::add_window(const std::string& label, GtkWindow* window, WebKitWebView* view,
                                     bool has_bridge) {
  auto w = std::make_unique<Window>();
  w->label = label;
  w->window = window;
  w->view = view;
  w->has_bridge = has_bridge;
  g_signal_connect(window, "delete-event", G_CALLBACK(Callbacks::delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(Callbacks::destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(Callbacks::configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(Callbacks::window_state), this);
  if (auto it = pending_titles_.find(label); it != pending_titles_.end()) {
    gtk_window_set_title(window, it->second.c_str());
    pending_titles_.erase(it);
  }
  had_window_ = true;
  auto& ref = *w;
  windows_[label] = std::move(w);
  return ref;
}

WebKitWebView* GtkHost::create_main_view(bool automation) {
  std::string key = make_bridge_key();
  if (key.empty()) fatal("no random source for the bridge's key");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-with-reply-received::qs", G_CALLBACK(Callbacks::script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "qs", nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);  // the view holds it
  WebKitSettings* s = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
  // The page draws 2D canvases and plain boxes; measured without a GPU, compositing made the
  // first page later and the processes about 100 MiB larger (make bench: startup).
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "decide-policy", G_CALLBACK(Callbacks::decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(Callbacks::create_view), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(Callbacks::context_menu), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Callbacks::button_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(Callbacks::button_release), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(Callbacks::motion), this);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "Studio");
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_default_size(window, min_width, min_height);
  GdkGeometry hints{};
  hints.min_width = min_width;
  hints.min_height = min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (const Asset* icon = assets_.find("/128x128.png")) {
    if (auto png = decompress(*icon)) {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
          GdkPixbuf* small = gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR);
          gtk_window_set_icon(window, small);
          g_object_unref(small);
        }
      }
      g_object_unref(loader);
    }
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_drag_dest_unset(GTK_WIDGET(view));  // files dropped on the window do nothing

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

GtkHost::Window* GtkHost::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

GtkHost::Window* GtkHost::find(GtkWidget* widget) {
  for (auto& [label, w] : windows_)
    if (GTK_WIDGET(w->window) == widget || GTK_WIDGET(w->view) == widget) return w.get();
  return nullptr;
}

void GtkHost::on_destroyed(GtkWidget* widget) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) != widget) continue;
    WindowEvent event{it->first, WindowEvent::Kind::Destroyed};
    windows_.erase(it);
    app_.window_event(event);
    break;
  }
  if (had_window_ && windows_.empty()) begin_ending();
}

void GtkHost::track_dialog(GtkWidget* dialog) {
  dialogs_.insert(dialog);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer host) {
                     static_cast<GtkHost*>(host)->dialogs_.erase(d);
                   }),
                   this);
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

void GtkHost::emit_to_pages(std::string_view event, const std::string& payload_json) {
  std::string script =
      "window.__qs && window.__qs.__dispatch(" + Json(std::string(event)).dump() + ", " + payload_json + ");";
  dispatch([this, script] {
    for (auto& [label, w] : windows_)
      if (w->has_bridge)
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkHost::with_window(const std::string& label, std::function<void(Window&)> work) {
  dispatch([this, label, work = std::move(work)] {
    if (auto* w = find(label)) work(*w);
  });
}

void GtkHost::start_drag(const std::string& window) {
  with_window(window, [](Window& w) {
    if (w.have_press && w.press_button == GDK_BUTTON_PRIMARY) w.drag_armed = true;
  });
}
void GtkHost::minimize(const std::string& window) {
  with_window(window, [](Window& w) { gtk_window_iconify(w.window); });
}
void GtkHost::maximize(const std::string& window) {
  with_window(window, [](Window& w) { gtk_window_maximize(w.window); });
}
void GtkHost::unmaximize(const std::string& window) {
  with_window(window, [](Window& w) { gtk_window_unmaximize(w.window); });
}
void GtkHost::close(const std::string& window) {
  with_window(window, [](Window& w) { gtk_widget_destroy(GTK_WIDGET(w.window)); });
}

void GtkHost::set_title(const std::string& window, const std::string& title) {
  dispatch([this, window, title] {
    if (auto* w = find(window)) gtk_window_set_title(w->window, title.c_str());
    else pending_titles_[window] = title;  // the window comes later (automation)
  });
}

SizeState GtkHost::size_state(const std::string& window) {
  auto read = [this, window] {
    auto* w = find(window);
    if (w == nullptr) return SizeState::Default;
    if (w->state & GDK_WINDOW_STATE_FULLSCREEN) return SizeState::Fullscreen;
    if (w->state & GDK_WINDOW_STATE_MAXIMIZED) return SizeState::Maximized;
    return SizeState::Default;
  };
  if (on_window_thread()) return read();
  auto answer = std::make_shared<std::promise<SizeState>>();
  auto future = answer->get_future();
  dispatch([answer, read] { answer->set_value(read()); });
  return future.get();
}

void GtkHost::open_browser_window(const std::string& label, const std::string& title, const std::string& url) {
  dispatch([this, label, title, url] {
    if (ending_) return;
    if (auto* existing = find(label)) {
      gtk_window_present(existing->window);
      return;
    }
    // A context of its own: no bridge, no asset scheme, nothing shared with the main view.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    add_window(label, window, view, false);
    webkit_web_view_load_uri(view, url.c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
  });
}

namespace {
// The promise of a dialog's answer, kept by the dialog's signal; a dialog
// destroyed without an answer answers nothing.
template <class T>
struct Pending {
  std::promise<T> promise;
  bool done = false;
  void answer(T value) {
    if (!done) promise.set_value(std::move(value));
    done = true;
  }
  ~Pending() { answer(T{}); }
};
}  // namespace

bool GtkHost::message_box(const MessageBox& box) {
  if (scripted_) return scripted_->message_box(box);
  if (on_window_thread()) {
    g_warning("a message box was asked for on the window thread");
    return false;
  }
  auto* pending = new Pending<bool>();
  auto future = pending->promise.get_future();
  dispatch([this, box, pending] {
    if (ending_) {
      delete pending;  // answers Cancel
      return;
    }
    Window* owner = box.owner.empty() ? nullptr : find(box.owner);
    GtkWidget* dialog = gtk_message_dialog_new(
        owner ? owner->window : nullptr, owner ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT) : GtkDialogFlags(0),
        box.icon == MessageBox::Icon::Info ? GTK_MESSAGE_INFO : GTK_MESSAGE_WARNING,
        box.buttons == MessageBox::Buttons::Ok ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s", box.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    track_dialog(dialog);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
          static_cast<Pending<bool>*>(p)->answer(response == GTK_RESPONSE_OK);
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending, [](gpointer p, GClosure*) { delete static_cast<Pending<bool>*>(p); }, GConnectFlags(0));
    gtk_widget_show(dialog);
  });
  return future.get();
}

std::optional<std::filesystem::path> GtkHost::run_file_dialog(const FileDialog& request, bool save) {
  using Answer = std::optional<std::filesystem::path>;
  if (on_window_thread()) {
    g_warning("a file dialog was asked for on the window thread");
    return std::nullopt;
  }
  auto* pending = new Pending<Answer>();
  auto future = pending->promise.get_future();
  dispatch([this, request, save, pending] {
    if (ending_) {
      delete pending;  // answers nothing
      return;
    }
    Window* owner = request.owner.empty() ? nullptr : find(request.owner);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), owner ? owner->window : nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
        save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    track_dialog(dialog);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    for (const auto& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
    if (request.directory) gtk_file_chooser_set_current_folder(chooser, request.directory->c_str());
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (request.file_name) gtk_file_chooser_set_current_name(chooser, request.file_name->c_str());
    }
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
          Answer answer;
          if (response == GTK_RESPONSE_ACCEPT) {
            if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
              answer = std::filesystem::path(file);
              g_free(file);
            }
          }
          static_cast<Pending<Answer>*>(p)->answer(std::move(answer));
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending, [](gpointer p, GClosure*) { delete static_cast<Pending<Answer>*>(p); }, GConnectFlags(0));
    gtk_widget_show(dialog);
  });
  return future.get();
}

std::optional<std::filesystem::path> GtkHost::pick_open_file(const FileDialog& dialog) {
  if (scripted_) return scripted_->pick_open_file(dialog);
  return run_file_dialog(dialog, false);
}

std::optional<std::filesystem::path> GtkHost::pick_save_file(const FileDialog& dialog) {
  if (scripted_) return scripted_->pick_save_file(dialog);
  return run_file_dialog(dialog, true);
}

bool GtkHost::open_uri(const std::string& uri) {
  GError* error = nullptr;
  gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

}  // namespace qs::gtk
