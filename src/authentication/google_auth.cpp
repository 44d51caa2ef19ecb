#include "authentication/google_auth.hpp"

#include "authentication/auth_error.hpp"
#include "authentication/auth_server.hpp"
#include "authentication/commands.hpp"
#include "authentication/form.hpp"
#include "authentication/states.hpp"
#include "shell/app.hpp"

#include <thread>

namespace qs {

namespace {

// Each pass checks for the server, then for a token, and sleeps between
// passes, so that the exchange and close_server get the workers.
constexpr auto pass_interval = std::chrono::milliseconds(20);

// Starts a server and opens the window unless a server runs already (for an
// earlier call, whose wait this one joins). False when none could start.
bool ensure_sign_in_started(App& app, LoginServerState& server_state) {
  std::lock_guard lock(server_state.mutex);
  if (server_state.sender) return true;
  auto server = start_login_server(app);
  if (!server) return false;
  auto* settings = app.try_state<AuthSettings>();
  auto url = authorization_address(settings ? *settings : AuthSettings::from_build(), server->port, server->state,
                                   server->code_challenge);
  if (!url) return false;  // dropping the only sender stops the server
  app.host().open_browser_window(login_window, login_window_title, *url);
  server_state.sender = std::move(server->sender);
  return true;
}

// The token, once one that has not expired is there; nothing once the
// server has stopped.
std::optional<AuthToken> wait_for_token(LoginServerState& server_state, TokenState& token_state) {
  for (;;) {
    {
      std::lock_guard server_lock(server_state.mutex);
      if (!server_state.sender) return std::nullopt;
      std::lock_guard token_lock(token_state.mutex);
      if (token_state.token && token_state.token->expire > utc_now()) return token_state.token;
    }
    std::this_thread::sleep_for(pass_interval);
  }
}

}  // namespace

std::optional<std::string> authorization_address(const AuthSettings& settings, Port port, const std::string& state,
                                                 const std::string& code_challenge) {
  return with_query(settings.authorization_endpoint, {{"client_id", settings.client_id},
                                                      {"redirect_uri", redirect_address(port)},
                                                      {"access_type", "offline"},
                                                      {"scope", settings.scope},
                                                      {"response_type", "code"},
                                                      {"state", state},
                                                      {"code_challenge", code_challenge},
                                                      {"code_challenge_method", "S256"}});
}

Answer google_auth_command(Call& call) {
  App& app = call.app();
  auto& server_state = call.state<LoginServerState>("server");
  auto& token_state = call.state<TokenState>("token");
  if (!ensure_sign_in_started(app, server_state)) return fail(AuthError::Internal);
  auto token = wait_for_token(server_state, token_state);
  // The program's own close raises no close request, so no "loginFailure".
  app.host().close(login_window);
  if (!token) return fail(AuthError::Internal);
  return ok(to_json(*token));
}

void on_login_window_event(App& app, WindowEvent& event) {
  if (event.window == login_window && event.kind == WindowEvent::Kind::CloseRequested)
    app.emit("loginFailure", nullptr);
}

}  // namespace qs
