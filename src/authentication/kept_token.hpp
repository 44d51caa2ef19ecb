// The token of a successful sign-in: in TokenState for this run, and in the
// token store (the keyring) for the next ones.
#pragma once

#include "authentication/auth_token.hpp"
#include "shell/json.hpp"

#include <string>

namespace qs {

class App;

// Replaces the token in TokenState (putting the state in place if need be)
// and in the token store.
void keep_token(App& app, const AuthToken& token);

// The token kept in the store, as it was written, or null.
Json kept_token(App& app);

// Empties TokenState and the store.
void forget_token(App& app);

// Drops the kept token if it carries this refresh token (one the provider
// has refused), so that the next sign-in goes through the browser.
void forget_refused_refresh_token(App& app, const std::string& refresh_token);

}  // namespace qs
