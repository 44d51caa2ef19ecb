// The bridge of the main view: its script (bridge_page.js) and message handler,
// the check of each message's sender, answers back to the page and events to the pages.
#include "shell/gtk/bridge.hpp"

#include "shell/gtk/bridge_bodies.hpp"
#include "shell/gtk/window.hpp"

#include "qs/bridge_page.hpp"

#include <sys/random.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::gtk {

namespace {

// The page side of the bridge, window.__qs, is bridge_page.js, put into the
// main view's top frame before the page's own scripts. Its text is one
// function expression; the view's script calls it with the view's key and the
// scheme's two bridge addresses as texts of its own, so that the key stands in
// no function's source text.
constexpr bool ends_with_its_function(std::string_view text) {
  const auto last = text.find_last_not_of(" \t\r\n");
  return last != std::string_view::npos && text[last] == '}';
}
static_assert(ends_with_its_function(bridge_page_script), "bridge_page.js ends with its function's closing brace");

// The script for a view whose key is `key` (hex digits only).
std::string bridge_script(const std::string& key) {
  const std::string origin = app_origin;
  return "(" + std::string(bridge_page_script) + ")(" + Json(key).dump() + ", " +
         Json(origin + std::string(bridge_body_prefix)).dump() + ", " +
         Json(origin + std::string(bridge_answer_prefix)).dump() + ");\n";
}

}  // namespace

bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string make_bridge_key() {
  std::uint8_t bytes[16];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (auto b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

bool sent_from_app_page(const BridgeSender& sender, std::string_view origin) {
  if (!sender.main_view || sender.view_key.empty()) return false;
  return sender.view_uri.size() > origin.size() && sender.view_uri.starts_with(origin) &&
         sender.view_uri[origin.size()] == '/';
}

bool accepts_bridge_message(const BridgeSender& sender, std::string_view origin, const Json& envelope) {
  if (!sent_from_app_page(sender, origin)) return false;
  if (!envelope.is_object()) return false;
  auto key = envelope.find("key");
  return key != envelope.end() && key->is_string() && same_key(key->get_ref<const std::string&>(), sender.view_key);
}

bool take_lifted_bodies(const Json& envelope, BridgeBodies& bodies, std::vector<std::string>& texts) {
  auto lifted = envelope.find("lifted");
  auto ids = envelope.find("bodies");
  if (ids == envelope.end()) return true;  // the texts came beside the message, if any
  // Refused before any is taken: the ids named are spent all the same.
  const auto refuse = [&] {
    if (ids->is_string()) bodies.spend_unused(ids->get_ref<const std::string&>());
    if (ids->is_array())
      for (const Json& id : *ids)
        if (id.is_string()) bodies.spend_unused(id.get_ref<const std::string&>());
    texts.clear();
    return false;
  };
  if (!ids->is_array() || !texts.empty()) return refuse();
  auto message = envelope.find("message");
  const Json* name = message != envelope.end() && message->is_object() && message->contains("name")
                         ? &(*message)["name"]
                         : nullptr;
  bool whole = name && name->is_string() && lifted != envelope.end() && lifted->is_array() &&
               lifted->size() == ids->size();
  for (std::size_t i = 0; i < ids->size(); ++i) {
    const Json& id = (*ids)[i];
    if (!id.is_string()) {
      whole = false;
      continue;
    }
    const Json* argument = whole ? &(*lifted)[i] : nullptr;
    auto text = bodies.take(id.get_ref<const std::string&>(), whole ? name->get_ref<const std::string&>() : "",
                            argument && argument->is_string() ? argument->get_ref<const std::string&>() : "");
    if (!text || !argument || !argument->is_string()) {
      whole = false;
      continue;
    }
    texts.push_back(std::move(*text));
  }
  if (!whole) texts.clear();
  return whole;
}

bool restore_lifted_texts(Json& envelope, std::vector<std::string>& texts) {
  envelope.erase("bodies");
  auto lifted = envelope.find("lifted");
  if (lifted == envelope.end()) return texts.empty();
  if (!lifted->is_array() || lifted->size() != texts.size() || texts.empty()) return false;
  auto message = envelope.find("message");
  if (message == envelope.end() || !message->is_object()) return false;
  auto args = message->find("args");
  if (args == message->end() || !args->is_object()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Json& name = (*lifted)[i];
    if (!name.is_string() || args->contains(name.get_ref<const std::string&>())) return false;
    (*args)[name.get_ref<const std::string&>()] = std::move(texts[i]);
  }
  envelope.erase(lifted);
  return true;
}

namespace {

// What the page posted: the message's text, alone or as {envelope, texts}
// with the long texts beside it. Anything else gives an empty text, which no
// check accepts.
std::string posted_text(JSCValue* value, std::vector<std::string>& texts) {
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }
  if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return {};
  std::string out;
  JSCValue* envelope = jsc_value_object_get_property(value, "envelope");
  JSCValue* list = jsc_value_object_get_property(value, "texts");
  if (jsc_value_is_string(envelope) && jsc_value_is_array(list)) {
    JSCValue* length = jsc_value_object_get_property(list, "length");
    const int count = jsc_value_to_int32(length);
    g_object_unref(length);
    bool whole = count > 0;
    for (int i = 0; whole && i < count; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
      if (jsc_value_is_string(item)) {
        char* text = jsc_value_to_string(item);
        texts.emplace_back(text ? text : "");
        g_free(text);
      } else {
        whole = false;
      }
      g_object_unref(item);
    }
    if (whole) {
      char* text = jsc_value_to_string(envelope);
      out = text ? text : "";
      g_free(text);
    } else {
      texts.clear();
    }
  }
  g_object_unref(envelope);
  g_object_unref(list);
  return out;
}

// The reply's value: the text as a string of the page, made from its bytes
// and their length. For a 1.3 MB answer in the running program this took
// 8 to 12 ms of the window thread, against 14 to 42 ms made from a C string
// (jsc_value_new_string); the way on to the page costs the same. The bytes
// are the text's own until the string no longer needs them. (An ArrayBuffer
// as the reply never reached the page at all.)
JSCValue* reply_text(JSCContext* js, std::string text) {
  auto* held = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return value;
}

}  // namespace

struct BridgeSignals {
  // One message of the page's bridge: {"key", "message"}, the message
  // {"kind":"invoke","name","args"} or {"kind":"emit","event","payload"}.
  static gboolean script_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    GtkHost::Window* sender = nullptr;
    for (auto& [label, w] : host->windows_)
      if (w->content == content) sender = w.get();
    const char* uri = sender ? webkit_web_view_get_uri(sender->view) : nullptr;
    std::vector<std::string> texts;
    Json posted = Json::parse(posted_text(value, texts), nullptr, false);
    // Any frame of the view can post here; only the top frame's bridge script has the key.
    BridgeSender from{sender && sender->has_bridge, uri ? uri : "",
                      sender ? std::string_view(sender->bridge_key) : std::string_view()};
    if (!accepts_bridge_message(from, app_origin, posted)) {
      webkit_script_message_reply_return_error_message(reply, bridge_refusal);
      return TRUE;
    }
    if (!take_lifted_bodies(posted, sender->bodies, texts) || !restore_lifted_texts(posted, texts)) {
      webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
      return TRUE;
    }
    Json message = std::move(posted["message"]);
    if (!message.is_object() || !message.contains("kind")) {
      webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
      return TRUE;
    }
    // Answers may come from any thread; they go back to the page on this one.
    webkit_script_message_reply_ref(reply);
    JSCContext* js = jsc_value_get_context(value);
    g_object_ref(js);
    auto send = [host, reply, js, label = sender->label](std::string envelope) {
      host->dispatch([host, reply, js, label, envelope = std::move(envelope)]() mutable {
        // A long answer waits for the bridge script to fetch it; the reply names it.
        GtkHost::Window* w = envelope.size() > bridge_long_answer ? host->find(label) : nullptr;
        if (w) {
          std::string id = make_bridge_key();
          w->bodies.park(id, std::move(envelope));
          envelope = "{\"fetch\":\"" + id + "\"}";
        }
        JSCValue* result = reply_text(js, std::move(envelope));
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
      });
    };
    // {"ok": v} or {"error": v}, written around v's own text rather than dumped from a
    // copy of v.
    auto answer = [send](bool ok, const Json& v) {
      std::string envelope = ok ? "{\"ok\":" : "{\"error\":";
      envelope += v.dump(-1, ' ', false, Json::error_handler_t::replace);
      envelope += '}';
      send(std::move(envelope));
    };
    // An answer its command wrote as text (a pattern) goes as written, in its envelope.
    auto answer_text = [send](std::string text) {
      text.insert(0, "{\"ok\":");
      text += '}';
      send(std::move(text));
    };
    if (message["kind"] == "invoke" && message.value("name", Json()).is_string()) {
      auto args = message.find("args");
      host->app_.invoke(message["name"].get<std::string>(),
                        args == message.end() ? Json::object() : std::move(*args), sender->label, answer,
                        answer_text);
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
