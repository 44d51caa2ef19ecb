// The owner of a loopback peer's socket, from the kernel's socket
// diagnostics and from its socket tables: the lines of a table, and real
// connections from this user and from another one.
#include "authentication/peer_owner.hpp"

#include "other_user.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace qs::test {
namespace {

// The column-name line that each table starts with; the parser must pass over it, and a table of
// only this line has no owner.
constexpr const char* header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// The address stays in network byte order as htonl gives it, while the port is in host order, the
// same split that peer_ends uses.
TcpEnd loopback(std::uint16_t port) { return {htonl(INADDR_LOOPBACK), port}; }

TEST(PeerOwner, FindsTheSocketOfBothEndsInATable) {
  // 127.0.0.1:40000 -> 127.0.0.1:3306 is the socket asked for; 0x9C40 = 40000, 0x0CEA = 3306.
  const std::string tcp = std::string(header) +
      "   0: 0100007F:0CEA 00000000:0000 0A 00000000:00000000 00:00000000 00000000     7        0 1 1\n"
      "   1: 0100007F:0CEA 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     8        0 2 1\n"
      "   2: 0100007F:9C41 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000     9        0 3 1\n"
      "   3: 0100007F:9C40 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000  1000        0 4 1\n";
  const std::string tcp6 = std::string(header) +
      "   0: 00000000000000000000000001000000:9C40 00000000000000000000000001000000:0CEA 01 "
      "00000000:00000000 00:00000000 00000000     5        0 5 1\n"
      "   1: 0000000000000000FFFF00000100007F:9C40 0000000000000000FFFF00000100007F:0CEA 01 "
      "00000000:00000000 00:00000000 00000000  1001        0 6 1\n";
  // A line cut short, an address with a non-hex digit and a uid that is not a number are each
  // skipped; the last has the right ends, so a bad uid must not yield a partial owner.
  const std::string damaged = std::string(header) +
      "   0: 0100007F:9C40 0100007F\n"
      "   1: 0100007G:9C40 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000  1002        0 7 1\n"
      "   2: 0100007F:9C40 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000  nobody      0 8 1\n";
  // A socket closed by its user keeps its ends, listed as uid 0 with no inode
  // (05 FIN_WAIT2, 06 TIME_WAIT); an ESTABLISHED line with no inode is no
  // live socket either.
  const std::string closed = std::string(header) +
      "   0: 0100007F:9C40 0100007F:0CEA 05 00000000:00000000 00:00000000 00000000     0        0 0 1\n"
      "   1: 0100007F:9C40 0100007F:0CEA 06 00000000:00000000 00:00000000 00000000     0        0 0 1\n"
      "   2: 0100007F:9C40 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000     0        0 0 1\n"
      "   3: 0100007F:9C40 0100007F:0CEA 08 00000000:00000000 00:00000000 00000000  1003        0 9 1\n";
  // The live row comes after rows with the same ends, so the search cannot stop at the first row
  // whose ends match.
  const std::string closed_then_live = closed +
      "   4: 0100007F:9C40 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000  1004        0 10 1\n";
  struct Case {
    const char* what;
    std::string table;
    std::optional<uid_t> owner;
  };
  // Each case states the owner expected; in closed, even the state 08 row with uid 1003 and an
  // inode yields none.
  const Case cases[] = {
      {"the line of both ends, not the server's side or another peer of the port", tcp, 1000},
      {"closed sockets of both ends and one without a file", closed, std::nullopt},
      {"the live socket after closed ones of the same ends", closed_then_live, 1004},
      {"an IPv4-mapped line of tcp6, not the IPv6 loopback's", tcp6, 1001},
      {"damaged lines", damaged, std::nullopt},
      {"only the column names", header, std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each table is read from a fresh stream for the same pair of ends.
    std::istringstream table(c.table);
    EXPECT_EQ(tcp_socket_owner(table, loopback(40000), loopback(3306)), c.owner) << c.what;
  }
}

// A listening socket on 127.0.0.1 and its accepted connections.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  int accept() { return ::accept(fd_, nullptr, nullptr); }
  int connect() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    // EXPECT rather than ASSERT, since gtest's fatal assertions work only in functions returning
    // void.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The peer's ends, as the peer's socket has them: ours the other way round.
std::pair<TcpEnd, TcpEnd> peer_ends(int served) {
  sockaddr_in ours{}, theirs{};
  socklen_t n = sizeof ours;
  ::getsockname(served, reinterpret_cast<sockaddr*>(&ours), &n);
  n = sizeof theirs;
  ::getpeername(served, reinterpret_cast<sockaddr*>(&theirs), &n);
  // Addresses stay in network byte order and ports are converted to host order, as loopback builds
  // its ends.
  return {{theirs.sin_addr.s_addr, ntohs(theirs.sin_port)}, {ours.sin_addr.s_addr, ntohs(ours.sin_port)}};
}

// A dual-stack IPv6 socket connected to 127.0.0.1 through its IPv4-mapped address.
int connect_dual_stack(int port) {
  int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

TEST(PeerOwner, APeerOfThisProcessIsThisUsersInTheDiagnosticsAndTheTables) {
  Listener listener;
  ASSERT_GT(listener.port(), 0);
  for (bool dual_stack : {false, true}) {
    int peer = dual_stack ? connect_dual_stack(listener.port()) : listener.connect();
    int served = listener.accept();
    const auto [local, remote] = peer_ends(served);
    const auto asked = query_socket_diag(local, remote);
    // The diagnostics query may not answer, so its owner is compared only when it did; the table
    // lookup and the descriptor-based calls must find this process's user either way.
    if (asked.outcome == TcpOwnerQuery::Answered) {
      EXPECT_EQ(asked.owner, ::geteuid()) << dual_stack;
    }
    EXPECT_EQ(tcp_socket_owner_in_tables(local, remote), ::geteuid()) << dual_stack;
    EXPECT_EQ(tcp_peer_owner(served), ::geteuid()) << dual_stack;
    EXPECT_TRUE(peer_is_own_user(served));
    ::close(peer);
    ::close(served);
  }
  // Ends no socket has; no socket at all.
  const TcpEnd nowhere{htonl(INADDR_LOOPBACK), 1}, listening{htonl(INADDR_LOOPBACK), std::uint16_t(listener.port())};
  const auto asked = query_socket_diag(nowhere, listening);
  if (asked.outcome == TcpOwnerQuery::Answered) {
    EXPECT_EQ(asked.owner, std::nullopt);
  }
  EXPECT_EQ(tcp_socket_owner_in_tables(nowhere, listening), std::nullopt);
  // An invalid descriptor gives no owner.
  EXPECT_EQ(tcp_peer_owner(-1), std::nullopt);
}

TEST(PeerOwner, APeerThatClosedBeforeItWasCheckedHasNoOwner) {
  // Closed while it waits to be accepted: its row reads uid 0, which a
  // server run by root would take for its own user's.
  Listener listener;
  ASSERT_GT(listener.port(), 0);
  int peer = listener.connect();
  ASSERT_EQ(::send(peer, "G", 1, MSG_NOSIGNAL), 1);
  ::close(peer);
  int served = listener.accept();
  const auto [local, remote] = peer_ends(served);
  const auto asked = query_socket_diag(local, remote);
  if (asked.outcome == TcpOwnerQuery::Answered) {
    EXPECT_EQ(asked.owner, std::nullopt);
  }
  EXPECT_EQ(tcp_socket_owner_in_tables(local, remote), std::nullopt);
  // The expected owner is none rather than uid 0, and peer_is_own_user is false even when the test
  // runs as root with euid 0.
  EXPECT_EQ(tcp_peer_owner(served), std::nullopt);
  EXPECT_FALSE(peer_is_own_user(served));
  ::close(served);
}

TEST(PeerOwner, APeerOfAnotherUserIsNot) {
  if (auto why = OtherUser::unavailable(); !why.empty()) GTEST_SKIP() << why;
  Listener listener;
  ASSERT_GT(listener.port(), 0);
  OtherUser other;
  // The helper holds one connection, so the single accept below takes it; setpriv runs the helper
  // as 65534, the owner expected.
  ASSERT_EQ(other.hold(listener.port(), 1), 1);
  int served = listener.accept();
  const auto [local, remote] = peer_ends(served);
  EXPECT_EQ(tcp_socket_owner_in_tables(local, remote), uid_t(65534));
  EXPECT_EQ(tcp_peer_owner(served), uid_t(65534));
  EXPECT_FALSE(peer_is_own_user(served));
  ::close(served);
}

TEST(PeerOwner, AnotherUsersPeersClosedAtOnceAreNobodys) {
  if (auto why = OtherUser::unavailable(); !why.empty()) GTEST_SKIP() << why;
  Listener listener;
  ASSERT_GT(listener.port(), 0);
  OtherUser other;
  // The helper shuts each connection and closes it once it reaches FIN_WAIT2, so all four are
  // already closed when accepted, and each of the four accepts must find no owner.
  ASSERT_EQ(other.send_and_close(listener.port(), 4, "GET / HTTP/1.1\r\n\r\n"), 4);
  for (int i = 0; i < 4; ++i) {
    int served = listener.accept();
    EXPECT_EQ(tcp_peer_owner(served), std::nullopt) << i;
    EXPECT_FALSE(peer_is_own_user(served)) << i;
    ::close(served);
  }
}

}  // namespace
}  // namespace qs::test
