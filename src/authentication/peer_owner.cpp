#include "authentication/peer_owner.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace qs {

namespace {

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
    std::string slot, local_text, remote_text, state, queues, timer, retransmits;
    long long uid = -1;
    if (!(fields >> slot >> local_text >> remote_text >> state >> queues >> timer >> retransmits >> uid)) continue;
    TcpEnd l, r;
    if (!parse_end(local_text, l) || !parse_end(remote_text, r)) continue;
    if (l == local && r == remote && uid >= 0) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

std::optional<uid_t> tcp_peer_owner(int fd) {
  auto ours = end_of(fd, true);
  auto theirs = end_of(fd, false);
  if (!ours || !theirs) return std::nullopt;
  // A peer's IPv4 socket is listed in tcp; a dual-stack IPv6 socket that
  // connected to an IPv4 address, in tcp6.
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream table(path);
    if (!table) continue;
    if (auto owner = tcp_socket_owner(table, *theirs, *ours)) return owner;
  }
  return std::nullopt;
}

bool peer_is_own_user(int fd) {
  auto owner = tcp_peer_owner(fd);
  return owner && *owner == ::geteuid();
}

}  // namespace qs
