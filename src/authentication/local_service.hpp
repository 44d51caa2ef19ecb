// The local sign-in service of a development build (scripts/local-auth): whether it
// is up, read from the system's table of TCP sockets before the page's sign-in
// client sends anything to its port. A port with no listener, or one held by a
// program of another user, gets nothing: what would be typed there (an e-mail
// address, a password) would reach whoever listens.
#pragma once

#include "shell/command.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

// A listening socket that may take connections to 127.0.0.1:PORT: its owner,
// and whether it is bound to exactly that address (127.0.0.1, or
// ::ffff:127.0.0.1 on IPv6) rather than to every address (0.0.0.0 or [::],
// which the table cannot tell from an IPv6-only [::]).
struct LoopbackListener {
  unsigned uid = 0;
  bool exact = false;
  bool operator==(const LoopbackListener&) const = default;
};

// The listening sockets of a /proc/net/tcp or /proc/net/tcp6 table that may
// take connections to 127.0.0.1:`port`.
std::vector<LoopbackListener> loopback_listeners(std::string_view table, std::uint16_t port);

// What takes the port's connections: nothing (the service is not running),
// this user's listener bound exactly to 127.0.0.1 (the service; the kernel
// hands it those connections before any wildcard listener of the port), or a
// program of another user (its uid): bound exactly, or, with no exact
// listener, bound to every address.
struct LocalServiceHolder {
  enum class Kind { Nobody, ThisUser, OtherUser } kind = Kind::Nobody;
  unsigned other_uid = 0;
};
LocalServiceHolder local_service_holder(const std::vector<LoopbackListener>& listeners, unsigned this_uid);

// The holder of 127.0.0.1:`port` from this system's tables.
LocalServiceHolder local_service_holder(std::uint16_t port, unsigned this_uid);

// The port of an origin "http://127.0.0.1:PORT", or nothing.
std::optional<std::uint16_t> loopback_port(std::string_view origin);

// Whether the build's local sign-in service is up for this user; when it is
// not, the program's log says so and how to start it.
Answer local_service_command(Call& call);

// Writes to the program's log that the sign-in service refused the session kept
// from an earlier run, so the user signs in again.
Answer session_refused_command(Call& call);

}  // namespace qs
