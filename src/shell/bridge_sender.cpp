/*
 * Draws the hex key a bridge script is given and decides whether a posted message came from the
 * application's page holding that key. make_bridge_key turns 16 random bytes into 32 hex digits.
 * accepts_bridge_message needs three things: the main view with a non-empty key, an address under
 * the origin followed by a slash, and an object whose "key" string matches. The match uses a
 * comparison that does not stop early.
 */
#include "shell/bridge_sender.hpp"

#include <sys/random.h>

#include <cstdint>

namespace qs {

std::string make_bridge_key() {
  std::uint8_t bytes[16];
  // A short or failed read gives an empty key, which accepts_bridge_message refuses.
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (auto b : bytes) {
    // The high half of the byte comes first, so byte 0xa7 gives "a" then "7".
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

namespace {
// Compares without stopping at the first difference.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  // The XORs are ORed together, so the loop always runs the full length.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}
}  // namespace

bool accepts_bridge_message(const BridgeSender& sender, std::string_view origin, const Json& message) {
  if (!sender.main_view || sender.view_key.empty()) return false;
  // An address must continue with '/' after the origin's text; one that merely begins with that
  // text is refused.
  if (sender.view_uri.size() <= origin.size() || !sender.view_uri.starts_with(origin) ||
      sender.view_uri[origin.size()] != '/')
    return false;
  if (!message.is_object()) return false;
  auto key = message.find("key");
  return key != message.end() && key->is_string() && same_key(key->get_ref<const std::string&>(), sender.view_key);
}

}  // namespace qs
