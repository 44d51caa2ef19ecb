// A window of the GTK shell as the host keeps it: its widgets, its bridge
// key, its size and state, and the pointer state behind drag and resize.
#pragma once

#include "shell/gtk/bridge_bodies.hpp"
#include "shell/gtk/gtk_host.hpp"

#include <string>

namespace qs::gtk {

struct GtkHost::Window {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;  // main views only
  bool has_bridge = false;
  std::string bridge_key;  // carried by every message of the view's bridge script
  BridgeBodies bodies;     // long texts of its invokes, waiting for their messages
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

}  // namespace qs::gtk
