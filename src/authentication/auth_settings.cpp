/*
 * Copies the build's compiled-in sign-in settings into owned strings. The sign-in code falls back
 * to these when no AuthSettings state is in place.
 */
#include "authentication/auth_settings.hpp"

#include "qs/settings.hpp"

namespace qs {

AuthSettings AuthSettings::from_build() {
  return AuthSettings{
      .authorization_endpoint = std::string(settings::oauth_authorization_endpoint),
      .token_endpoint = std::string(settings::oauth_token_endpoint),
      .client_id = std::string(settings::oauth_client_id),
      .client_secret = std::string(settings::oauth_client_secret),
      .scope = std::string(settings::oauth_scope),
  };
}

}  // namespace qs
