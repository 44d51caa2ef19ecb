// A bare web view of the same toolkit as the program, for the benchmarks: one window, one
// view, pages from a folder served by a custom scheme of the same kind as the program's.
// The page reports through the "bench" message handler:
//   "drawn"        the time since this process started is noted as drawn_ms
//   "pss:NAME"     the proportional set size of this process and its descendants is noted
//   any JSON text  printed with the notes as one JSON object, then the viewer ends
// and answers the "answer" handler's messages {n, road} with a JSON text of about n bytes
// shaped as a pattern's answer: as the reply's string (road "reply"), or handed to the page's
// window.__answer by a script the view evaluates, the reply then null (road "script"). With {file} the text
// is that file of the folder's, as it is. The scheme serves the made texts too, under
// /answer-text/N.
//   viewer DIR PAGE [WIDTH HEIGHT]
// BENCH_ACCELERATION=never sets the view's hardware-acceleration policy to never, as the
// program does. With BENCH_DRAWN set to a CSS selector, a script of the viewer's own reports "drawn" at the
// end of the first frame that shows a matching element, notes "pss:drawn" a second later and
// ends the run: this times pages that know nothing of the benchmark.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char* folder;
static GString* notes;
static double started_ms;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Milliseconds on the monotonic clock at which this process was started.
static double process_start_ms(void) {
  FILE* f = fopen("/proc/self/stat", "r");
  if (!f) return now_ms();
  char buf[2048];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char* p = strrchr(buf, ')');
  unsigned long long start = 0;
  for (int field = 2; p && field < 22; field++) p = strchr(p + 1, ' ');
  if (p) start = strtoull(p + 1, NULL, 10);
  return start * 1000.0 / sysconf(_SC_CLK_TCK);
}

static long parent_of(long pid) {
  char path[64], buf[1024];
  snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char* p = strrchr(buf, ')');
  long ppid = -1;
  if (p) sscanf(p + 2, "%*c %ld", &ppid);
  return ppid;
}

static long pss_kib(long pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%ld/smaps_rollup", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  long kib = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "Pss: %ld", &kib) == 1) break;
  fclose(f);
  return kib;
}

static int descends_from(long pid, long root) {
  for (int depth = 0; pid > 1 && depth < 16; depth++) {
    if (pid == root) return 1;
    pid = parent_of(pid);
  }
  return 0;
}

// The PSS of this process and every process below it (the web and network processes).
static long tree_pss_kib(void) {
  long root = getpid(), total = 0;
  DIR* d = opendir("/proc");
  struct dirent* e;
  while (d && (e = readdir(d))) {
    long pid = strtol(e->d_name, NULL, 10);
    if (pid > 0 && descends_from(pid, root)) total += pss_kib(pid);
  }
  if (d) closedir(d);
  return total;
}

static void note(const char* name, double value) {
  g_string_append_printf(notes, "%s\"%s\":%.1f", notes->len > 1 ? "," : "", name, value);
}

static void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  if (strcmp(text, "drawn") == 0) {
    note("drawn_ms", now_ms() - started_ms);
  } else if (strncmp(text, "pss:", 4) == 0) {
    char name[128];
    snprintf(name, sizeof name, "pss_mib_%s", text + 4);
    note(name, tree_pss_kib() / 1024.0);
  } else {
    g_string_append(notes, "}");
    printf("{\"viewer\":%s,\"page\":%s}\n", notes->str, text);
    fflush(stdout);
    gtk_main_quit();
  }
  g_free(text);
}

// Records of names and 17-digit numbers until about `bytes`, as {"ok":{"samples":[...]}}.
static GString* pattern_like_text(size_t bytes) {
  GString* out = g_string_new("{\"ok\":{\"samples\":[");
  for (unsigned i = 0; out->len < bytes; i++) {
    double t = i * 0.0123456789012345678;
    g_string_append_printf(out,
                           "%s{\"id\":\"s%08u\",\"name\":\"Sample %u\",\"track\":%u,\"start\":%.17g,"
                           "\"crop\":{\"from\":%.17g,\"to\":%.17g},\"speed\":%.17g,\"repeat\":%u,"
                           "\"volume\":[{\"t\":0,\"v\":%.17g},{\"t\":%.17g,\"v\":1}],"
                           "\"spatial\":[{\"t\":%.17g,\"x\":%.17g,\"y\":%.17g}]}",
                           i ? "," : "", i, i, i % 20, t, t / 3, t / 2, 1 + t / 7, i % 4, t / 11, t / 5, t / 9,
                           t / 13, t / 17);
  }
  g_string_append(out, "]}}");
  return out;
}

// The text of an answer: the folder's file `name` as it is (a real answer), or else one made
// of about `n` bytes. Made once and kept, so that each road pays only a copy of it.
static const GString* answer_text(const char* name, size_t n) {
  static GHashTable* made = NULL;
  if (!made) made = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
  char* key = name ? g_strdup(name) : g_strdup_printf("%zu", n);
  GString* text = g_hash_table_lookup(made, key);
  if (!text && name) {
    char* whole = g_build_filename(folder, name, NULL);
    gchar* body = NULL;
    gsize size = 0;
    if (!strstr(name, "..") && g_file_get_contents(whole, &body, &size, NULL)) {
      text = g_string_new_len(body, (gssize)size);
      g_free(body);
    }
    g_free(whole);
  }
  if (!text) text = pattern_like_text(n);
  g_hash_table_insert(made, key, text);
  return text;
}

static gboolean answer(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer view) {
  JSCValue* n = jsc_value_object_get_property(value, "n");
  JSCValue* road = jsc_value_object_get_property(value, "road");
  JSCValue* file = jsc_value_object_get_property(value, "file");
  char* road_name = jsc_value_to_string(road);
  char* name = jsc_value_is_string(file) ? jsc_value_to_string(file) : NULL;
  const GString* made = answer_text(name, (size_t)jsc_value_to_double(n));
  g_free(name);
  GString* text = g_string_new_len(made->str, (gssize)made->len);
  JSCContext* js = jsc_value_get_context(value);
  if (strcmp(road_name, "script") == 0) {
    g_string_prepend(text, "window.__answer(");
    g_string_append(text, ");");
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), text->str, (gssize)text->len, NULL, NULL, NULL, NULL,
                                        NULL);
    JSCValue* none = jsc_value_new_null(js);
    webkit_script_message_reply_return_value(reply, none);
    g_object_unref(none);
  } else {
    gsize len = text->len;
    GBytes* bytes = g_bytes_new_take(g_string_free(text, FALSE), len);
    text = NULL;
    JSCValue* result = jsc_value_new_string_from_bytes(js, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
  }
  if (text) g_string_free(text, TRUE);
  g_free(road_name);
  g_object_unref(n);
  g_object_unref(road);
  g_object_unref(file);
  return TRUE;
}

static const char* type_of(const char* path) {
  const char* dot = strrchr(path, '.');
  if (!dot) return "application/octet-stream";
  if (!strcmp(dot, ".html")) return "text/html";
  if (!strcmp(dot, ".js")) return "text/javascript";
  if (!strcmp(dot, ".css")) return "text/css";
  if (!strcmp(dot, ".woff2")) return "font/woff2";
  if (!strcmp(dot, ".svg")) return "image/svg+xml";
  if (!strcmp(dot, ".png")) return "image/png";
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (g_str_has_prefix(path, "/answer-text/")) {
    // The answer handler's text of about N bytes, as bytes of the scheme.
    const GString* text = answer_text(NULL, strtoull(path + strlen("/answer-text/"), NULL, 10));
    GBytes* bytes = g_bytes_new(text->str, text->len);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)text->len);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    return;
  }
  if (strstr(path, "..")) path = "/missing";
  char* file = g_build_filename(folder, path, NULL);
  gchar* body;
  gsize size;
  GError* error = NULL;
  if (!g_file_get_contents(file, &body, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)size);
  webkit_uri_scheme_response_set_content_type(response, type_of(path));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type_of(path));
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_free(file);
}

int main(int argc, char** argv) {
  started_ms = process_start_ms();
  if (argc < 3) {
    fprintf(stderr, "usage: viewer DIR PAGE [WIDTH HEIGHT]\n");
    return 2;
  }
  folder = argv[1];
  notes = g_string_new("{");
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "quelvari", serve, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quelvari");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quelvari");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "answer", NULL);
  const char* drawn = getenv("BENCH_DRAWN");
  if (drawn && *drawn) {
    GString* quoted = g_string_new("'");
    for (const char* c = drawn; *c; c++) {
      if (*c == '\\' || *c == '\'') g_string_append_c(quoted, '\\');
      g_string_append_c(quoted, *c);
    }
    g_string_append_c(quoted, '\'');
    char* source = g_strdup_printf(
        "(() => { const post = (t) => window.webkit.messageHandlers.bench.postMessage(t);"
        " const look = () => document.querySelector(%s) ?"
        " setTimeout(() => { post('drawn'); setTimeout(() => { post('pss:drawn'); post('{}'); }, 1000); }, 0) :"
        " requestAnimationFrame(look); requestAnimationFrame(look); })();",
        quoted->str);
    g_string_free(quoted, TRUE);
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_free(source);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  g_signal_connect(content, "script-message-with-reply-received::answer", G_CALLBACK(answer), view);
  const char* acceleration = getenv("BENCH_ACCELERATION");
  if (acceleration && strcmp(acceleration, "never") == 0)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), argc > 4 ? atoi(argv[3]) : 1600, argc > 4 ? atoi(argv[4]) : 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  char* uri = g_strdup_printf("quelvari://app/%s", argv[2]);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
