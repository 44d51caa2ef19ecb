// The asset scheme: the built interface, served decompressed with its
// content type and security policy, and the bodies the bridge script posts
// ahead of its messages.
#include "shell/gtk/gtk_host.hpp"

#include "shell/gtk/bridge_bodies.hpp"
#include "shell/gtk/window.hpp"

namespace qs::gtk {

namespace {

void refuse(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(g_quark_from_static_string("qs-bridge"), 403, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Reads at most `room` bytes of the body; nothing when it holds more or fails.
// A declared length is read in one call, with a byte more to see the end.
std::optional<std::string> read_body(WebKitURISchemeRequest* request, std::size_t room, long long declared) {
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (!in) return std::string();
  std::string text;
  bool whole = true;
  std::size_t step = declared > 0 && static_cast<unsigned long long>(declared) < room
                         ? static_cast<std::size_t>(declared) + 1
                         : 64 * 1024;
  for (;;) {
    const std::size_t have = text.size();
    text.resize(have + step);
    gsize got = 0;
    if (!g_input_stream_read_all(in, text.data() + have, step, &got, nullptr, nullptr) || got > room - have) {
      whole = false;
      break;
    }
    text.resize(have + got);
    if (got < step) break;
    step = 64 * 1024;
  }
  g_object_unref(in);
  if (!whole) return std::nullopt;
  return text;
}

}  // namespace

struct SchemeSignals {
  // A long text of an invoke, posted by the bridge script ahead of its
  // message. Who sent it is checked before any of it is read; a request of
  // another view, another frame or another origin gets nothing.
  // What a request of the bridge script is, before anything of it is read.
  static BodyRequest bridge_request(GtkHost::Window* w, WebKitURISchemeRequest* request, const char* path) {
    const char* uri = w ? webkit_web_view_get_uri(w->view) : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    BodyRequest r;
    r.main_view = w && w->has_bridge;
    r.view_uri = uri ? uri : "";
    r.view_key = w ? std::string_view(w->bridge_key) : std::string_view();
    r.method = method ? method : "";
    r.path = path;
    if (headers) {
      r.origin = soup_message_headers_get_one(headers, "Origin");
      r.key = soup_message_headers_get_one(headers, bridge_body_key_header);
      r.command = soup_message_headers_get_one(headers, bridge_body_command_header);
      r.argument = soup_message_headers_get_one(headers, bridge_body_argument_header);
      if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
        r.length = soup_message_headers_get_content_length(headers);
    }
    return r;
  }

  static GtkHost::Window* view_window(GtkHost* host, WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    return view ? host->find(GTK_WIDGET(view)) : nullptr;
  }

  // A long text of an invoke, posted by the bridge script ahead of its
  // message. Who sent it is checked before any of it is read; a request of
  // another view, another frame or another origin gets nothing.
  static void bridge_body(GtkHost* host, WebKitURISchemeRequest* request, const char* path) {
    GtkHost::Window* w = view_window(host, request);
    BodyRequest r = bridge_request(w, request, path);
    auto id = w ? w->bodies.admit(r, app_origin) : std::nullopt;
    if (!id) return refuse(request, "refused");
    auto text = read_body(request, w->bodies.room(), r.length);
    if (!text || !w->bodies.keep(*id, r.command, r.argument, std::move(*text))) return refuse(request, "refused");
    GInputStream* empty = g_memory_input_stream_new();
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
    webkit_uri_scheme_response_set_status(response, 204, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(empty);
  }

  // A long answer, fetched once by the bridge script of the view it was parked for.
  static void bridge_answer(GtkHost* host, WebKitURISchemeRequest* request, const char* path) {
    GtkHost::Window* w = view_window(host, request);
    auto answer = w ? w->bodies.collect(bridge_request(w, request, path), app_origin) : std::nullopt;
    if (!answer) return refuse(request, "refused");
    auto* body = new std::string(std::move(*answer));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static void request(WebKitURISchemeRequest* request, gpointer host_ptr) {
    auto* host = static_cast<GtkHost*>(host_ptr);
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (std::string_view(path).starts_with(bridge_body_prefix)) return bridge_body(host, request, path);
    if (std::string_view(path).starts_with(bridge_answer_prefix)) return bridge_answer(host, request, path);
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
};

void GtkHost::register_asset_scheme() {
  webkit_web_context_register_uri_scheme(context_, app_scheme, SchemeSignals::request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace qs::gtk
