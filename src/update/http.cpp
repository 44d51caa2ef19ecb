/*
 * Performs one bounded GET with libcurl. The address is checked first, then a handle is set up
 * with protocol, certificate, size and time limits. The data and progress callbacks share a
 * Transfer holding the body, its size limit and the stop token, and the response status is read
 * only after the transfer succeeds.
 */
#include "update/http.hpp"

#include "qs/settings.hpp"
#include "update/address.hpp"

#include <curl/curl.h>

#include <memory>

namespace qs::update {

namespace {

bool curl_ready() {
  // A function-local static is initialised once even across threads, so curl_global_init runs at
  // most once per process and its result is kept.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct Transfer {
  std::vector<std::uint8_t>* body;
  std::size_t max_bytes;
  std::stop_token stop;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // Returning a count other than n makes libcurl abort with a write error. With max_bytes at 1
  // MiB, the first chunk that would carry the body past it stops the transfer.
  if (t->body->size() + n > t->max_bytes) return 0;  // ends the transfer with an error
  t->body->insert(t->body->end(), data, data + n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return aborts the transfer; libcurl calls this only because NOPROGRESS is set to 0
  // below.
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Result<Response> http_get(const Request& request, std::stop_token stop) {
  if (!allowed_address(request.url, request.loopback_http)) return unexpected(std::string("address refused"));
  if (!curl_ready()) return unexpected(std::string("no HTTP client"));
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return unexpected(std::string("no HTTP client"));
  Response response;
  Transfer transfer{&response.body, request.max_bytes, stop};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // Appending to nullptr starts a new list. When accept is empty the pointer stays null and no
  // extra header is sent.
  if (!request.accept.empty()) headers.reset(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  std::string agent = std::string(settings::product_name) + "/" + std::string(settings::version);

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Restricting the protocols in libcurl as well keeps the transfer to the schemes allowed_address
  // accepted, and redirects may lead only to https.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.loopback_http ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // NOSIGNAL stops libcurl from using signals for its timeouts, which matters when it runs off the
  // main thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  // A zero timeout means no limit in libcurl; the low-speed pair below ends a transfer that moves
  // under one byte per second for `stall` seconds.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  if (CURLcode rc = curl_easy_perform(c); rc != CURLE_OK)
    return unexpected(std::string(stop.stop_requested() ? "stopped" : curl_easy_strerror(rc)));
  // Any status is returned, leaving its meaning to the caller.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace qs::update
