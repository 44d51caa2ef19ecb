/*
 * Builds application/x-www-form-urlencoded text by hand and appends it to addresses that libcurl's
 * URL parser has accepted. with_query uses curl only to check the address's scheme, and it rejects
 * any fragment. It then appends to the original text, so curl never rewrites the address.
 */
#include "authentication/form.hpp"

#include <curl/curl.h>

#include <memory>

namespace qs {

namespace {

void encode_into(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // Iterating as unsigned char keeps bytes above 0x7F positive, so the shift and mask below index
  // the hex table in range. For example, byte 0xC3 becomes %C3 and a space becomes %20.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::string form_encode(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    encode_into(out, name);
    out += '=';
    encode_into(out, value);
  }
  return out;
}

std::optional<std::string> with_query(std::string_view address, const FormFields& fields) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  const std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* scheme_raw = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme_raw, 0) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, TextDeleter> scheme(scheme_raw);
  if (std::string_view(scheme.get()) != "https" && std::string_view(scheme.get()) != "http") return std::nullopt;
  // A fragment would swallow the fields appended after it.
  if (text.find('#') != std::string::npos) return std::nullopt;
  const std::string query = form_encode(fields);
  // With no fields the address comes back unchanged, with no trailing "?"; an address that already
  // has a query gets the fields after "&".
  if (query.empty()) return text;
  return text + (text.find('?') == std::string::npos ? "?" : "&") + query;
}

}  // namespace qs
