#include "authentication/peer_owner.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace qs {

namespace {

// TCP_ESTABLISHED as the tables print a socket's state.
constexpr std::string_view established_state = "01";

// ::ffff:0:0/96, the third 32-bit word of an IPv4-mapped address as the
// table prints it (the word's bytes in network order, read as one number).
std::uint32_t mapped_word() {
  const unsigned char bytes[4] = {0, 0, 0xff, 0xff};
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// "0100007F:0CEA" (tcp) or "0000000000000000FFFF00000100007F:0CEA" (tcp6,
// IPv4-mapped); false for anything else, an IPv6 address included.
bool parse_end(const std::string& text, TcpEnd& end) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || text.size() - colon - 1 != 4) return false;
  const std::string address = text.substr(0, colon);
  if (address.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const auto word = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(address.substr(8 * i, 8), nullptr, 16)); };
  if (address.size() == 8) {
    end.address = word(0);
  } else if (address.size() == 32) {
    if (word(0) != 0 || word(1) != 0 || word(2) != mapped_word()) return false;
    end.address = word(3);
  } else {
    return false;
  }
  const std::string port = text.substr(colon + 1);
  if (port.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  end.port = static_cast<std::uint16_t>(std::stoul(port, nullptr, 16));
  return true;
}

std::optional<TcpEnd> end_of(int fd, bool local) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  int r = local ? ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n)
                : ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n);
  if (r != 0 || n != sizeof a || a.sin_family != AF_INET) return std::nullopt;
  return TcpEnd{a.sin_addr.s_addr, ntohs(a.sin_port)};
}

}  // namespace

std::optional<uid_t> tcp_socket_owner(std::istream& table, TcpEnd local, TcpEnd remote) {
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    // A closed socket (FIN_WAIT2, TIME_WAIT) keeps its ends but is listed with
    // uid 0 and inode 0: only a live connection, with its file, has an owner.
    std::string slot, local_text, remote_text, state, queues, timer, retransmits;
    long long uid = -1, timeout = -1, inode = -1;
    if (!(fields >> slot >> local_text >> remote_text >> state >> queues >> timer >> retransmits >> uid >> timeout >>
          inode))
      continue;
    if (state != established_state || inode <= 0) continue;
    TcpEnd l, r;
    if (!parse_end(local_text, l) || !parse_end(remote_text, r)) continue;
    if (l == local && r == remote && uid >= 0) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

TcpOwnerQuery query_socket_diag(TcpEnd local, TcpEnd remote) {
  int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return {TcpOwnerQuery::Unavailable, std::nullopt};
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;  // one socket, found by its ends: no walk through the table
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = 1u << TCP_ESTABLISHED;
  ask.request.id.idiag_sport = htons(local.port);
  ask.request.id.idiag_dport = htons(remote.port);
  ask.request.id.idiag_src[0] = local.address;
  ask.request.id.idiag_dst[0] = remote.address;
  ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  TcpOwnerQuery result{TcpOwnerQuery::Unavailable, std::nullopt};
  alignas(nlmsghdr) char answer[1024];
  pollfd p{nl, POLLIN, 0};
  if (::sendto(nl, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == sizeof ask &&
      ::poll(&p, 1, 1000) == 1) {
    ssize_t n = ::recv(nl, answer, sizeof answer, 0);
    const auto* h = reinterpret_cast<const nlmsghdr*>(answer);
    if (n >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(h, static_cast<unsigned>(n))) {
      if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        // A lookup by ends also finds a closed socket (a peer that sent its
        // request and closed at once), whose uid reads 0 and inode 0: it has
        // no owner any more.
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        const bool live = m->idiag_state == TCP_ESTABLISHED && m->idiag_inode != 0;
        result = {TcpOwnerQuery::Answered, live ? std::optional<uid_t>(m->idiag_uid) : std::nullopt};
      } else if (h->nlmsg_type == NLMSG_ERROR && h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        // No such socket is an answer; anything else (no diagnostics in this kernel) is not.
        const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        if (e->error == -ENOENT) result = {TcpOwnerQuery::Answered, std::nullopt};
      }
    }
  }
  ::close(nl);
  return result;
}

std::optional<uid_t> tcp_socket_owner_in_tables(TcpEnd local, TcpEnd remote) {
  // A peer's IPv4 socket is listed in tcp; a dual-stack IPv6 socket that
  // connected to an IPv4 address, in tcp6.
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream table(path);
    if (!table) continue;
    if (auto owner = tcp_socket_owner(table, local, remote)) return owner;
  }
  return std::nullopt;
}

std::optional<uid_t> tcp_socket_owner_by_ends(TcpEnd local, TcpEnd remote) {
  // The tables list every socket of the machine and take milliseconds to
  // read once there are hundreds; the kernel's socket diagnostics look the
  // one socket up by its ends. The tables serve a kernel without them.
  // (Both find a dual-stack IPv6 peer socket that connected to an IPv4 address.)
  auto asked = query_socket_diag(local, remote);
  if (asked.outcome == TcpOwnerQuery::Answered) return asked.owner;
  return tcp_socket_owner_in_tables(local, remote);
}

std::optional<uid_t> tcp_peer_owner(int fd) {
  auto ours = end_of(fd, true);
  auto theirs = end_of(fd, false);
  if (!ours || !theirs) return std::nullopt;
  return tcp_socket_owner_by_ends(*theirs, *ours);
}

bool peer_is_own_user(int fd) {
  auto owner = tcp_peer_owner(fd);
  return owner && *owner == ::geteuid();
}

}  // namespace qs
