// Choosing the login server's port: a random one from 15000 to 24999 that is
// free for TCP on IPv6 and IPv4 and for UDP, else one the system assigns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace qs {

using Port = std::uint16_t;

// Bind a TCP listener on [::] or 0.0.0.0 (port 0: the system chooses), close
// it at once and answer the port bound.
std::optional<Port> try_bind_tcp_v6(Port port);
std::optional<Port> try_bind_tcp_v4(Port port);
// True when UDP sockets can be bound at the port on [::] and on 0.0.0.0.
bool is_udp_port_free(Port port);

// One draw of the first phase from a uniform 32-bit value: nothing when the
// value falls in the biased tail and must be drawn again.
std::optional<Port> port_from_draw(std::uint32_t x);

using RandomSource = std::function<std::uint32_t()>;

// Ten random tries, then ten tries with a port the system assigns.
std::optional<Port> pick_free_port(const RandomSource& random);
std::optional<Port> pick_free_port();

}  // namespace qs
