/*
 * Builds the update endpoint's address by substituting the percent-encoded placeholders. Decides
 * which addresses may be fetched by parsing them with libcurl's URL API and checking their scheme
 * and host.
 */
#include "update/address.hpp"

#include <curl/curl.h>

#include <memory>

namespace qs::update {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // Searching resumes after the inserted text, so a replacement that itself contains the
  // placeholder is not replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool loopback_host(std::string_view host) {
  return host == "localhost" || host == "[::1]" || host == "::1" || host.starts_with("127.");
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// One part of a parsed address; empty when it has none.
std::string url_part(CURLU* url, CURLUPart what) {
  char* part = nullptr;
  if (curl_url_get(url, what, &part, 0) != CURLUE_OK || part == nullptr) return {};
  std::string text(part);
  curl_free(part);
  return text;
}

}  // namespace

std::string endpoint_address(std::string_view origin, std::string_view arch, std::string_view target,
                             std::string_view current_version) {
  std::string address(origin);
  while (address.ends_with('/')) address.pop_back();
  address += endpoint_path;
  replace_all(address, "%7B%7Barch%7D%7D", arch);
  replace_all(address, "%7B%7Btarget%7D%7D", target);
  replace_all(address, "%7B%7Bcurrent_version%7D%7D", current_version);
  return address;
}

bool allowed_address(const std::string& url, bool loopback_http) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // An address libcurl cannot parse is refused, and so is a failed allocation of the URL handle.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  std::string scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  std::string host = url_part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) return false;
  if (scheme == "https") return true;
  // Plain http needs both the flag and a loopback host name; any scheme other than https or http
  // is refused.
  return scheme == "http" && loopback_http && loopback_host(host);
}

}  // namespace qs::update
