// Who is at the other end of a loopback TCP connection: the user that owns
// the peer's socket, as the kernel's socket diagnostics or its socket tables
// (/proc/net/tcp, tcp6) give it. Both ends of a loopback connection are sockets of this machine,
// so the peer's socket is the one whose local end is our remote end and
// whose remote end is our local end. Only a live connection has an owner: a
// socket its user has closed (FIN_WAIT2, TIME_WAIT) still has its ends but is
// listed with uid 0 and inode 0, so it counts as nobody's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <optional>

namespace qs {

// An IPv4 address and port as the socket tables hold them: the address as
// its four bytes in network order (read as one number, as in sin_addr), the
// port in host order.
struct TcpEnd {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  bool operator==(const TcpEnd&) const = default;
};

// The owner of the socket whose local end is `local` and remote end is
// `remote`, from one table in the format of /proc/net/tcp or /proc/net/tcp6
// (an IPv4 end appears in tcp6 as its IPv4-mapped address); nothing when no
// ESTABLISHED line with a socket file (a non-zero inode) matches.
std::optional<uid_t> tcp_socket_owner(std::istream& table, TcpEnd local, TcpEnd remote);

// The owner of one socket by its two ends, as the kernel's socket
// diagnostics (netlink, NETLINK_SOCK_DIAG) answer: Unavailable when this
// kernel does not answer them; Answered with no owner when no live IPv4
// socket (ESTABLISHED, with a socket file) has those ends.
struct TcpOwnerQuery {
  enum Outcome { Answered, Unavailable } outcome;
  std::optional<uid_t> owner;
};
TcpOwnerQuery query_socket_diag(TcpEnd local, TcpEnd remote);
// The same from /proc/net/tcp and /proc/net/tcp6.
std::optional<uid_t> tcp_socket_owner_in_tables(TcpEnd local, TcpEnd remote);

// The owner of the live IPv4 socket whose local end is `local` and remote end is `remote`: the
// kernel's socket diagnostics, or the tables on a kernel that does not answer them.
std::optional<uid_t> tcp_socket_owner_by_ends(TcpEnd local, TcpEnd remote);

// The owner of the peer's socket of the connected IPv4 socket `fd`; nothing
// when `fd` is no IPv4 TCP connection or the peer's socket is gone.
std::optional<uid_t> tcp_peer_owner(int fd);

// True when the peer of `fd` is a socket of this process's own user.
bool peer_is_own_user(int fd);

}  // namespace qs
