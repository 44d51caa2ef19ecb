// The plugin's managed states. Lock order: LoginServerState before
// TokenState; nothing takes them the other way round, and neither is held
// while a request is on the network.
#pragma once

#include "authentication/auth_token.hpp"
#include "authentication/stop_channel.hpp"

#include <mutex>
#include <optional>

namespace qs {

// The token of the last browser sign-in, until sign-out.
struct TokenState {
  std::mutex mutex;  // guards token
  std::optional<AuthToken> token;
};

// The stop channel of the running login server; empty when none runs.
struct LoginServerState {
  std::mutex mutex;  // guards sender
  std::optional<StopSender> sender;
};

}  // namespace qs
