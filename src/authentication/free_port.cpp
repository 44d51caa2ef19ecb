/*
 * Finds a port for the login server by binding test sockets and closing them at once.
 * pick_free_port first draws ports from 15000 to 24999 through port_from_draw. It accepts one only
 * when TCP and UDP binds succeed on both IPv6 and IPv4. After ten refused draws, it lets the
 * system assign a TCP port and checks that UDP is free there too.
 */
#include "authentication/free_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace qs {

namespace {

constexpr Port first_port = 15000;
constexpr std::uint32_t port_count = 10000;
constexpr int tries = 10;

// Closes the descriptor on every return path of bind_any; copying is deleted so the descriptor is
// closed once.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::optional<Port> bind_any(int family, int type, Port port) {
  Socket s(::socket(family, type | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return std::nullopt;
  if (type == SOCK_STREAM) {
    int on = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    auto& a = reinterpret_cast<sockaddr_in6&>(address);
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    length = sizeof a;
  } else {
    auto& a = reinterpret_cast<sockaddr_in&>(address);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    length = sizeof a;
  }
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0) return std::nullopt;
  // A TCP socket must also listen, so a port that binds but cannot listen counts as taken.
  if (type == SOCK_STREAM && ::listen(s.fd(), 1) != 0) return std::nullopt;
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof bound;
  // getsockname reports the port actually bound, which is the only way to learn it when port 0
  // lets the system choose.
  if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) return std::nullopt;
  return family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                            : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

bool port_is_free(Port port) {
  return try_bind_tcp_v6(port) && try_bind_tcp_v4(port) && is_udp_port_free(port);
}

}  // namespace

std::optional<Port> try_bind_tcp_v6(Port port) { return bind_any(AF_INET6, SOCK_STREAM, port); }
std::optional<Port> try_bind_tcp_v4(Port port) { return bind_any(AF_INET, SOCK_STREAM, port); }

bool is_udp_port_free(Port port) {
  return bind_any(AF_INET6, SOCK_DGRAM, port).has_value() && bind_any(AF_INET, SOCK_DGRAM, port).has_value();
}

std::optional<Port> port_from_draw(std::uint32_t x) {
  const std::uint64_t product = std::uint64_t{x} * port_count;
  // Draws whose low 32 bits of x times 10000 fall in the top 7296 values (2^32 mod 10000) are
  // rejected. That leaves 4294960000 values, a multiple of 10000, so every port gets the same
  // number of draws. The high bits give the offset: x = 2^31 gives 5000, so port 20000.
  if (static_cast<std::uint32_t>(product) >= 0xFFFFE380u) return std::nullopt;
  return static_cast<Port>(first_port + (product >> 32));
}

std::optional<Port> pick_free_port(const RandomSource& random) {
  for (int i = 0; i < tries; ++i) {
    std::optional<Port> port;
    while (!port) port = port_from_draw(random());
    if (port_is_free(*port)) return port;
  }
  for (int i = 0; i < tries; ++i) {
    auto port = try_bind_tcp_v6(0);
    if (!port) port = try_bind_tcp_v4(0);
    if (port && is_udp_port_free(*port)) return port;
  }
  return std::nullopt;
}

std::optional<Port> pick_free_port() {
  std::random_device device;
  std::uniform_int_distribution<std::uint32_t> uniform;
  return pick_free_port([&] { return uniform(device); });
}

}  // namespace qs
