// The owners of loopback TCP sockets, for the local sign-in service's relay (relay.mjs), which
// runs on Node.js and has no netlink: the same lookup as the program's redirect server (the
// kernel's socket diagnostics, one socket by its two ends; the socket tables only on a kernel
// that does not answer them). Kept running beside the relay, it answers one question a line:
//   in:  ID LOCAL_ADDRESS LOCAL_PORT REMOTE_ADDRESS REMOTE_PORT   (IPv4, dotted)
//   out: ID UID, or ID - when no live socket (ESTABLISHED, with a socket file) has those ends
// A line it cannot read is answered "ID ?" (or "? ?" without an id). It ends with its input.
#include "authentication/peer_owner.hpp"

#include <arpa/inet.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

std::optional<qs::TcpEnd> end_of(const std::string& address, const std::string& port) {
  in_addr a{};
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return std::nullopt;
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long number = std::stoul(port);
  if (number == 0 || number > 65535) return std::nullopt;
  return qs::TcpEnd{a.s_addr, static_cast<std::uint16_t>(number)};
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string id, local_address, local_port, remote_address, remote_port, extra;
    if (!(fields >> id)) id = "?";
    fields >> local_address >> local_port >> remote_address >> remote_port;
    const auto local = end_of(local_address, local_port);
    const auto remote = end_of(remote_address, remote_port);
    if (id.find_first_not_of("0123456789") != std::string::npos || !local || !remote || (fields >> extra)) {
      std::cout << id << " ?\n" << std::flush;
      continue;
    }
    const auto owner = qs::tcp_socket_owner_by_ends(*local, *remote);
    std::cout << id << ' ';
    if (owner) std::cout << *owner;
    else std::cout << '-';
    std::cout << '\n' << std::flush;
  }
  return 0;
}
