// The login server: a short-lived HTTP server on 127.0.0.1 that receives the
// provider's redirect at GET /login, trades the code for tokens and keeps
// them. It runs on a thread of its own until a stop message arrives, the
// application shuts down, or it fails; every stop empties LoginServerState.
#pragma once

#include "authentication/free_port.hpp"
#include "authentication/stop_channel.hpp"

#include <optional>
#include <string>

namespace qs {

class App;

struct LoginServer {
  StopSender sender;
  Port port;
  std::string state;           // the `state` the redirect must carry back
  std::string code_challenge;  // the PKCE challenge of this sign-in
};

// "http://127.0.0.1:PORT/login": the loopback address itself, not a name
// that may resolve to ::1 first, where another user could listen.
std::string redirect_address(Port port);

// Picks a free port and starts the server on it, without waiting for it to
// listen. Nothing when no port is free or no thread can be started.
std::optional<LoginServer> start_login_server(App& app);
// The same at a given port; a port that cannot be bound stops the server
// as a failure does.
std::optional<LoginServer> start_login_server_on(App& app, Port port);

// The texts of the server's answers.
inline constexpr const char* login_done_text = "You can close this window and come back to the application";
inline constexpr const char* login_error_text = "Something went wrong";

}  // namespace qs
