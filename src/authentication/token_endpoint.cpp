/*
 * Sends the provider's token requests: request_refresh and request_exchange each build their
 * fields, post_form sends them as a form-encoded POST with libcurl and gathers the answer, and
 * read_answer parses it and reads the expected record. A failed transfer, an oversized body or a
 * body that is not JSON yields Internal, a JSON body of the wrong shape yields Response, and an
 * endpoint refused by with_query yields Url before anything is sent.
 */
#include "authentication/token_endpoint.hpp"

#include "authentication/form.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace qs {

namespace {

// 1 << 20 is 1048576 bytes; a longer answer fails the whole request.
constexpr std::size_t max_answer_bytes = 1 << 20;

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& body = *static_cast<std::string*>(user);
  const std::size_t bytes = size * count;
  // Answering fewer bytes than given makes libcurl end the transfer with a write error, which
  // post_form turns into Internal. With 1048000 bytes kept, a 1000-byte chunk (1049000 in all) is
  // refused.
  if (body.size() + bytes > max_answer_bytes) return 0;  // aborts the transfer
  body.append(data, bytes);
  return bytes;
}

// POSTs the form to the endpoint and answers the whole body.
AuthResult<std::string> post_form(const std::string& endpoint, const FormFields& fields) {
  static std::once_flag init;
  // libcurl's global setup must run once before any handle is made; call_once keeps concurrent
  // first requests from running it twice.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  // The endpoint must pass with_query with no fields added, or the answer is Url and no request is
  // made.
  if (!with_query(endpoint, {})) return tl::unexpected(AuthError::Url);
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return tl::unexpected(AuthError::Internal);
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  if (!headers) return tl::unexpected(AuthError::Internal);

  const std::string form = form_encode(fields);
  std::string body;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, endpoint.c_str());
  // Only https and http are allowed, including for any redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // libcurl keeps a pointer to form rather than a copy, so form must stay alive until
  // curl_easy_perform returns, as it does here.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  // Keeps libcurl from using signals for its timeouts, which could disturb other threads of the
  // process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  // Connecting may take 10 seconds and the whole request 30; past either, perform fails and the
  // answer is Internal.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  if (curl_easy_perform(c) != CURLE_OK) return tl::unexpected(AuthError::Internal);
  return body;
}

template <class T>
AuthResult<T> read_answer(const std::string& body) {
  const Json answer = Json::parse(body, nullptr, false);
  // Parsing with exceptions off marks bad JSON as discarded instead of throwing.
  if (answer.is_discarded()) return tl::unexpected(AuthError::Internal);
  auto record = read_value<T>(answer);
  if (!record) return tl::unexpected(AuthError::Response);
  return std::move(*record);
}

}  // namespace

AuthResult<AccessResponse> request_refresh(const AuthSettings& settings, const std::string& refresh_token) {
  auto body = post_form(settings.token_endpoint, {{"client_id", settings.client_id},
                                                  {"client_secret", settings.client_secret},
                                                  {"grant_type", "refresh_token"},
                                                  {"refresh_token", refresh_token}});
  if (!body) return tl::unexpected(body.error());
  return read_answer<AccessResponse>(*body);
}

AuthResult<TokenResponse> request_exchange(const AuthSettings& settings, const std::string& code,
                                           const std::string& redirect_uri, const std::string& code_verifier) {
  auto body = post_form(settings.token_endpoint, {{"client_id", settings.client_id},
                                                  {"client_secret", settings.client_secret},
                                                  {"code", code},
                                                  {"redirect_uri", redirect_uri},
                                                  {"grant_type", "authorization_code"},
                                                  {"code_verifier", code_verifier}});
  if (!body) return tl::unexpected(body.error());
  return read_answer<TokenResponse>(*body);
}

}  // namespace qs
