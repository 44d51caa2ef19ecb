// Automation mode: WebDriver drives the program; the session, not the
// program, asks for the main view.
#include "shell/gtk/window.hpp"

namespace qs::gtk {

struct AutomationSignals {
  // Called when a WebDriver session starts: the handler names the application to the session and
  // hooks its request for a view.
  static void started(WebKitWebContext*, WebKitAutomationSession* session, gpointer host_ptr) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "quelvari-studio");
    webkit_application_info_set_version(info, 1, 2, 1);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(view), host_ptr);
  }

  static WebKitWebView* view(WebKitAutomationSession*, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    // The session gets the existing main view if there is one; otherwise one is created.
    if (auto* w = host->find("main")) return w->view;
    return host->create_main_view(true);
  }
};

void GtkHost::allow_automation() {
  webkit_web_context_set_automation_allowed(context_, TRUE);
  // Only sessions that start after this call reach the started handler, since the handler is
  // connected here.
  g_signal_connect(context_, "automation-started", G_CALLBACK(AutomationSignals::started), this);
}

}  // namespace qs::gtk
