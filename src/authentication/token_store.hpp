// Where the sign-in token is kept between runs: the system keyring.
//
// The token is a secret (its refresh token signs the user in again), so it is
// kept only in a store that encrypts it; where none is reachable nothing is
// kept and the user signs in again next time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The kept text, or nothing when none is kept or the store is unreachable.
  virtual std::optional<std::string> load() = 0;
  // False when the store is unreachable or refused.
  virtual bool save(std::string_view text) = 0;
  virtual void erase() = 0;
};

// The Secret Service of the session bus (GNOME Keyring, KWallet), one item
// per `account` ("google": the Google sign-in token; "session": the hosted
// client's session). Without a session bus it is never asked, so no bus is
// started on the user's behalf.
std::shared_ptr<TokenStore> make_keyring_store(std::string account = "google");

}  // namespace qs
