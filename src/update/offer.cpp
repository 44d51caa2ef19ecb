/*
 * Turns the update service's JSON answer into an Offer. It refuses a body that is not an object, a
 * member of the wrong type, a version that does not parse, or a signature that is not base64.
 */
#include "update/offer.hpp"

#include "update/minisign.hpp"

namespace qs::update {

namespace {

// A text member: empty when absent or null, an error for any other type.
Result<std::string> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) return unexpected(std::string(key) + " is not a text");
  return it->get<std::string>();
}

}  // namespace

Result<Offer> parse_offer(std::string_view body) {
  // Parsing without exceptions: a syntax error yields a discarded value instead of throwing.
  Json answer = Json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return unexpected(std::string("answer is not a JSON object"));
  auto version = optional_text(answer, "version");
  if (!version) return unexpected(version.error());
  auto parsed = parse_version(*version);
  // A missing version reads as empty text, which parse_version refuses, so the offer fails here.
  if (!parsed) return unexpected(std::string("no valid version"));
  auto notes = optional_text(answer, "notes");
  auto url = optional_text(answer, "url");
  auto signature = optional_text(answer, "signature");
  if (!notes) return unexpected(notes.error());
  if (!url) return unexpected(url.error());
  if (!signature) return unexpected(signature.error());
  Offer offer{*version, *parsed, *notes, *url, {}};
  if (!signature->empty()) {
    auto text = decode_base64(*signature);
    if (!text) return unexpected(std::string("signature is not base64"));
    offer.signature = *text;
  }
  return offer;
}

}  // namespace qs::update
