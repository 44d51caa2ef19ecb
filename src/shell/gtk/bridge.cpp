// The bridge of the main view: its script and message handler, the check of
// each message's sender, answers back to the page and events to the pages.
#include "shell/bridge_sender.hpp"
#include "shell/gtk/bridge_script.hpp"
#include "shell/gtk/window.hpp"

namespace qs::gtk {

struct BridgeSignals {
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
};

WebKitUserContentManager* GtkHost::make_bridge_content(const std::string& key) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-with-reply-received::qs", G_CALLBACK(BridgeSignals::script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "qs", nullptr);
  return content;
}

void GtkHost::emit_to_pages(std::string_view event, const std::string& payload_json) {
  std::string script =
      "window.__qs && window.__qs.__dispatch(" + Json(std::string(event)).dump() + ", " + payload_json + ");";
  dispatch([this, script] {
    for (auto& [label, w] : windows_)
      if (w->has_bridge)
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace qs::gtk
