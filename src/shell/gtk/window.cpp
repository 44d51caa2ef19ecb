// The windows: the main window's frameless chrome, drag and resize by the
// pointer, window operations, titles and size state, and the sign-in window.
#include "shell/gtk/window.hpp"

#include <cmath>
#include <future>

namespace qs::gtk {

namespace {
constexpr int min_width = 1250;
constexpr int min_height = 600;
constexpr int resize_border = 6;  // pixels along each edge of a frameless window that start a resize
}  // namespace

// GObject signal handlers of windows and their views; each finds its window by the widget.
struct WindowSignals {
  // Returning TRUE stops GTK from destroying the window, so a window-event hook that sets
  // prevent_close keeps it open. A widget the host does not know gets the default close.
  static gboolean delete_event(GtkWidget* widget, GdkEvent*, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    auto* w = host->find(widget);
    if (w == nullptr) return FALSE;
    WindowEvent event{w->label, WindowEvent::Kind::CloseRequested};
    host->app_.window_event(event);
    return event.prevent_close ? TRUE : FALSE;
  }

  // Only the host's bookkeeping runs here; the Destroyed event and the end of the program are
  // decided in on_destroyed.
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

  // The tooltip is dropped on every configure, moves included. Resized is reported only when the
  // size really changed. Because the cached size starts at 0×0, the first configure always reports
  // it. Returning FALSE lets GTK go on handling the event.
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

  // The cached state is read by edge_at, which offers no resize when maximised, and by size_state.
  static gboolean window_state(GtkWidget* widget, GdkEventWindowState* e, gpointer host_ptr) {
    if (auto* w = static_cast<GtkHost*>(host_ptr)->find(widget)) w->state = e->new_window_state;
    return FALSE;
  }

  // The edge under the pointer of a frameless window, if any.
  static std::optional<GdkWindowEdge> edge_at(GtkHost::Window& w, double x, double y) {
    // A maximised or fullscreen window has no edges to resize by, so the whole view stays with the
    // page.
    if (!w.frameless || (w.state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))) return std::nullopt;
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(w.window));
    int height = gtk_widget_get_allocated_height(GTK_WIDGET(w.window));
    // For a 1250-pixel-wide window, x 0–5 is the left strip and x 1244–1249 the right. Corners are
    // tested first, so a point in both the top and the left strip resizes diagonally.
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

  // Every press is recorded, of any button, and it disarms an earlier drag. have_press is false
  // for double and triple clicks (GDK_2BUTTON_PRESS and the like), so start_drag after one of
  // those arms nothing.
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
      // edge_at takes view coordinates (x, y), while the drag itself is anchored at root
      // coordinates.
      if (auto edge = edge_at(*w, e->x, e->y)) {
        gtk_window_begin_resize_drag(w->window, *edge, static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                                     static_cast<gint>(e->y_root), e->time);
        // TRUE keeps the press from the page, so a press on the border only resizes.
        return TRUE;
      }
    }
    return FALSE;
  }

  // A release before the pointer has gone past the threshold cancels the armed move, so a plain
  // click on a drag area never moves the window.
  static gboolean button_release(GtkWidget* view, GdkEventButton*, gpointer host_ptr) {
    if (auto* w = static_cast<GtkHost*>(host_ptr)->find(view)) w->drag_armed = false;
    return FALSE;
  }

  // The move is armed by start_drag, which comes from the page after it has handled the press. The
  // window moves on the first motion beyond the drag threshold, not on the press itself.
  static gboolean motion(GtkWidget* view, GdkEventMotion* e, gpointer host_ptr) {
    auto* w = static_cast<GtkHost*>(host_ptr)->find(view);
    if (w == nullptr || !w->drag_armed) return FALSE;
    // Button 1 is no longer held, for example because the release went elsewhere: disarm, so a
    // later hover does not drag the window.
    if (!(e->state & GDK_BUTTON1_MASK)) {
      w->drag_armed = false;
      return FALSE;
    }
    // If the setting cannot be read, 8 pixels is used.
    int threshold = 8;
    g_object_get(gtk_widget_get_settings(view), "gtk-dnd-drag-threshold", &threshold, nullptr);
    // A press at (100,100) followed by motion to (105,104) gives a distance of about 6.4, below 8,
    // so nothing moves yet. Motion to (106,106) gives about 8.5 and starts the move.
    if (std::hypot(e->x_root - w->press_x, e->y_root - w->press_y) < threshold) return FALSE;
    // The move is disarmed first, so each armed press starts at most one move.
    w->drag_armed = false;
    gtk_window_begin_move_drag(w->window, GDK_BUTTON_PRIMARY, static_cast<gint>(e->x_root),
                               static_cast<gint>(e->y_root), e->time);
    return TRUE;
  }
};

GtkWindow* GtkHost::make_frameless_window(WebKitWebView* view) {
  // The pointer signals go on the view rather than the window, because the view covers the
  // frameless window and receives every pointer event.
  g_signal_connect(view, "button-press-event", G_CALLBACK(WindowSignals::button_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(WindowSignals::button_release), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(WindowSignals::motion), this);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "Studio");
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, TRUE);
  // The default size equals the minimum. The geometry hint keeps the user from shrinking the
  // window below it.
  gtk_window_set_default_size(window, min_width, min_height);
  GdkGeometry hints{};
  hints.min_width = min_width;
  hints.min_height = min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  // When the icon asset is missing or fails to decompress or decode, the window simply has no
  // icon.
  if (const Asset* icon = assets_.find("/128x128.png")) {
    if (auto png = decompress(*icon)) {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
          // The loader owns the decoded pixbuf and frees it with g_object_unref(loader), so only
          // the scaled copy is released here.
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
  return window;
}

// The record is stored through a unique_ptr, so the returned reference keeps its address as other
// windows are added. Adding a label that is already present replaces and frees the old record.
// had_window_ records that a window has existed; on_destroyed needs this before it ends the
// program.
GtkHost::Window& GtkHost::add_window(const std::string& label, GtkWindow* window, WebKitWebView* view,
                                     bool has_bridge) {
  auto w = std::make_unique<Window>();
  w->label = label;
  w->window = window;
  w->view = view;
  w->has_bridge = has_bridge;
  g_signal_connect(window, "delete-event", G_CALLBACK(WindowSignals::delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(WindowSignals::destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(WindowSignals::configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(WindowSignals::window_state), this);
  // A title set before the window existed was parked in pending_titles_; it is applied here and
  // discarded.
  if (auto it = pending_titles_.find(label); it != pending_titles_.end()) {
    gtk_window_set_title(window, it->second.c_str());
    pending_titles_.erase(it);
  }
  had_window_ = true;
  auto& ref = *w;
  windows_[label] = std::move(w);
  return ref;
}

GtkHost::Window* GtkHost::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// A linear search that matches either the window or its view, because the signal handlers are
// connected to both.
GtkHost::Window* GtkHost::find(GtkWidget* widget) {
  for (auto& [label, w] : windows_)
    if (GTK_WIDGET(w->window) == widget || GTK_WIDGET(w->view) == widget) return w.get();
  return nullptr;
}

// The event is built before erase because it->first is freed with the entry. The entry is erased
// before the hooks run, so they already see the window gone. The loop breaks because the iterator
// is invalid after erase.
void GtkHost::on_destroyed(GtkWidget* widget) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) != widget) continue;
    WindowEvent event{it->first, WindowEvent::Kind::Destroyed};
    windows_.erase(it);
    app_.window_event(event);
    break;
  }
  // The program ends when the last window closes, but only once some window has existed; a destroy
  // before the first window, for example in automation, does not end it.
  if (had_window_ && windows_.empty()) begin_ending();
}

// The label is looked up on the window thread when the work runs, so a window closed in between is
// skipped without error.
void GtkHost::with_window(const std::string& label, std::function<void(Window&)> work) {
  dispatch([this, label, work = std::move(work)] {
    if (auto* w = find(label)) work(*w);
  });
}

void GtkHost::start_drag(const std::string& window) {
  with_window(window, [](Window& w) {
    // The move is armed only when the last press was a single primary click; the move itself
    // starts in motion.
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

// On the window thread the state is read directly. Dispatching and waiting there would deadlock,
// because the queued work only runs after this call returns. Fullscreen is tested before maximised
// because both bits can be set at once. An unknown label reads as Default.
SizeState GtkHost::size_state(const std::string& window) {
  auto read = [this, window] {
    auto* w = find(window);
    if (w == nullptr) return SizeState::Default;
    if (w->state & GDK_WINDOW_STATE_FULLSCREEN) return SizeState::Fullscreen;
    if (w->state & GDK_WINDOW_STATE_MAXIMIZED) return SizeState::Maximized;
    return SizeState::Default;
  };
  if (on_window_thread()) return read();
  // The promise is held in a shared_ptr because it cannot be copied, and the lambda must be
  // copyable to go into a std::function.
  auto answer = std::make_shared<std::promise<SizeState>>();
  auto future = answer->get_future();
  dispatch([answer, read] { answer->set_value(read()); });
  return future.get();
}

void GtkHost::open_browser_window(const std::string& label, const std::string& title, const std::string& url) {
  dispatch([this, label, title, url] {
    // Once the program is ending, no new window opens.
    if (ending_) return;
    // A second open with the same label brings the existing window forward and ignores the new
    // title and url.
    if (auto* existing = find(label)) {
      gtk_window_present(existing->window);
      return;
    }
    // A context of its own: no bridge, no asset scheme, nothing shared with the main view.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    // The view holds its own reference to the context, so the local reference is dropped here.
    g_object_unref(context);
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The window is registered without a bridge and is not made frameless, so it gets the system
    // frame and none of the drag or resize handlers.
    add_window(label, window, view, false);
    webkit_web_view_load_uri(view, url.c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
  });
}

}  // namespace qs::gtk
