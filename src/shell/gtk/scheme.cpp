// The asset scheme: the built interface, served decompressed with its
// content type and security policy.
#include "shell/gtk/gtk_host.hpp"

namespace qs::gtk {

struct SchemeSignals {
  static void request(WebKitURISchemeRequest* request, gpointer host_ptr) {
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
};

void GtkHost::register_asset_scheme() {
  webkit_web_context_register_uri_scheme(context_, app_scheme, SchemeSignals::request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace qs::gtk
