// The secrets of one browser sign-in: the `state` that ties the redirect to
// the request, and the PKCE verifier with its S256 challenge (RFC 7636).
#pragma once

#include <optional>
#include <string>

namespace qs {

struct SignInSecrets {
  std::string state;
  std::string code_verifier;
};

// Fresh secrets from the system's random source; nothing when it fails.
std::optional<SignInSecrets> make_sign_in_secrets();

// BASE64URL(SHA-256(verifier)), without padding.
std::string s256_challenge(const std::string& code_verifier);

}  // namespace qs
