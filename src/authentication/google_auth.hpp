// The browser sign-in: the login server, the window `auth` on the provider's
// authorization page, and the wait for the token the server trades for.
#pragma once

#include "authentication/auth_settings.hpp"
#include "authentication/free_port.hpp"
#include "shell/command.hpp"

#include <optional>
#include <string>

namespace qs {

inline constexpr const char* login_window = "auth";
inline constexpr const char* login_window_title = "Quelvari Studio authentication";

// The authorization endpoint with the request's query (state and PKCE
// challenge included); nothing when the endpoint is no address.
std::optional<std::string> authorization_address(const AuthSettings& settings, Port port, const std::string& state,
                                                 const std::string& code_challenge);

// The window-event hook: a close request of `auth` by the user or the system
// tells the interface ("loginFailure"); the program's own close does not.
void on_login_window_event(App& app, WindowEvent& event);

}  // namespace qs
