#include "authentication/local_service.hpp"

#include "qs/settings.hpp"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qs {

namespace {

// Compared as a whole string with the state column, so rows in any other state are skipped.
constexpr std::string_view listen_state = "0A";

enum class Bound { No, Exactly, Wildcard };

// Whether a local address (as the table writes it, before the port) takes
// connections to 127.0.0.1, and how. The table writes each 32-bit word in the
// host's byte order.
Bound takes_loopback(std::string_view address) {
  constexpr std::uint32_t loopback = 0x7F000001;
  const auto word = [](std::string_view hex) -> std::optional<std::uint32_t> {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // Anything but exactly eight hex digits reads as no address.
    if (error != std::errc{} || end != hex.data() + hex.size() || hex.size() != 8) return std::nullopt;
    // Back to network order, most significant byte first.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
  };
  // Eight digits are an IPv4 address from tcp, where 00000000 is a wildcard bind.
  if (address.size() == 8) {
    const auto ip = word(address);
    if (!ip) return Bound::No;
    return *ip == loopback ? Bound::Exactly : *ip == 0 ? Bound::Wildcard : Bound::No;
  }
  if (address.size() == 32) {
    std::uint32_t words[4];
    for (int i = 0; i < 4; ++i) {
      const auto w = word(address.substr(static_cast<std::size_t>(i) * 8, 8));
      if (!w) return Bound::No;
      words[i] = *w;
    }
    const bool any = words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
    const bool mapped = words[0] == 0 && words[1] == 0 && words[2] == 0xFFFF && words[3] == loopback;
    return mapped ? Bound::Exactly : any ? Bound::Wildcard : Bound::No;
  }
  return Bound::No;
}

std::string read_file(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A row that does not yield eight fields, is not listening, or has a port or uid that does not
// parse is skipped instead of failing the table. The port after the colon is hex: 0CEA is 3306.
std::vector<LoopbackListener> loopback_listeners(std::string_view table, std::uint16_t port) {
  std::vector<LoopbackListener> listeners;
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (state != listen_state) continue;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    unsigned local_port = 0;
    const std::string_view port_hex = std::string_view(local).substr(colon + 1);
    if (std::from_chars(port_hex.data(), port_hex.data() + port_hex.size(), local_port, 16).ec != std::errc{}) continue;
    if (local_port != port) continue;
    const Bound bound = takes_loopback(std::string_view(local).substr(0, colon));
    if (bound == Bound::No) continue;
    unsigned owner = 0;
    const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
    if (error != std::errc{} || end != uid.data() + uid.size()) continue;
    listeners.push_back({owner, bound == Bound::Exactly});
  }
  return listeners;
}

// An exact listener of another user wins at once, even beside this user's own exact one. With no
// exact listener, the first listener of another user is reported. A wildcard listener of this user
// alone, or an empty list, gives Nobody.
LocalServiceHolder local_service_holder(const std::vector<LoopbackListener>& listeners, unsigned this_uid) {
  using Kind = LocalServiceHolder::Kind;
  bool own_exact = false;
  for (const auto& l : listeners) {
    if (!l.exact) continue;
    if (l.uid != this_uid) return {Kind::OtherUser, l.uid};
    own_exact = true;
  }
  if (own_exact) return {Kind::ThisUser, 0};
  // No listener bound exactly: a wildcard one takes the connections.
  for (const auto& l : listeners) {
    if (l.uid != this_uid) return {Kind::OtherUser, l.uid};
  }
  return {Kind::Nobody, 0};
}

LocalServiceHolder local_service_holder(std::uint16_t port, unsigned this_uid) {
  // A file that cannot be opened reads as an empty string and yields no listeners.
  auto listeners = loopback_listeners(read_file("/proc/net/tcp"), port);
  const auto more = loopback_listeners(read_file("/proc/net/tcp6"), port);
  listeners.insert(listeners.end(), more.begin(), more.end());
  return local_service_holder(listeners, this_uid);
}

std::optional<std::uint16_t> loopback_port(std::string_view origin) {
  constexpr std::string_view prefix = "http://127.0.0.1:";
  if (!origin.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = origin.substr(prefix.size());
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

Answer local_service_command(Call&) {
  const auto port = loopback_port(settings::auth_emulator);
  // A setting that is no loopback origin answers false without logging.
  if (!port) return ok(false);
  const auto holder = local_service_holder(*port, static_cast<unsigned>(getuid()));
  switch (holder.kind) {
    case LocalServiceHolder::Kind::ThisUser:
      return ok(true);
    case LocalServiceHolder::Kind::Nobody:
      std::cerr << "The local sign-in service is not running: nothing listens on " << settings::auth_emulator
                << ", so e-mail sign-in sends nothing there. `make run` starts it with the program.\n";
      break;
    case LocalServiceHolder::Kind::OtherUser:
      std::cerr << "The local sign-in service is not running: port " << *port
                << " is held by a program of another user (uid " << holder.other_uid
                << "), so e-mail sign-in sends nothing there. `make run` starts the service with the program.\n";
      break;
  }
  return ok(false);
}

Answer session_refused_command(Call&) {
  std::cerr << "The sign-in service refused the session kept from an earlier run (its account or its tokens "
               "are no longer valid there): the user is signed out and signs in again.\n";
  return ok();
}

}  // namespace qs
