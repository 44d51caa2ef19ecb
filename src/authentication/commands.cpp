#include "authentication/commands.hpp"

#include "authentication/auth_error.hpp"
#include "authentication/auth_settings.hpp"
#include "authentication/kept_session.hpp"
#include "authentication/kept_token.hpp"
#include "authentication/states.hpp"
#include "authentication/token_endpoint.hpp"
#include "shell/app.hpp"

namespace qs {

Answer refresh_token_command(Call& call) {
  const auto refresh_token = call.arg<std::string>("token");
  const AuthSettings settings = call.state<AuthSettings>("settings");
  auto answer = request_refresh(settings, refresh_token);
  if (!answer) {
    if (answer.error() == AuthError::Response) forget_refused_refresh_token(call.app(), refresh_token);
    return fail(answer.error());
  }
  auto token = make_token(std::move(answer->access_token), answer->expires_in, refresh_token, utc_now());
  if (!token) return fail(AuthError::Response);
  return ok(to_json(*token));
}

Answer get_token_command(Call& call) { return ok(kept_token(call.app())); }

Answer sign_out_command(Call& call) {
  forget_token(call.app());
  forget_session(call.app());
  return ok();
}

Answer get_session_command(Call& call) {
  const auto key = call.arg<std::string>("key");
  return ok(session_record(call.app(), key));
}

// Answers whether the record is kept for the next run; the hosted client
// goes on either way, with its session in memory.
Answer set_session_command(Call& call) {
  const auto key = call.arg<std::string>("key");
  const auto value = call.arg<Json>("value");
  return ok(keep_session_record(call.app(), key, value));
}

Answer close_server_command(Call& call) {
  auto& server = call.state<LoginServerState>("server");
  std::lock_guard lock(server.mutex);
  if (!server.sender) return ok();
  // The server empties the state itself when it takes the message.
  if (server.sender->try_send() != SendResult::Sent) return fail(AuthError::Internal);
  return ok();
}

}  // namespace qs
