// Who holds the local sign-in service's port, read from tables as /proc/net/tcp
// and /proc/net/tcp6 write them (this machine's byte order: little-endian).
#include "authentication/local_service.hpp"

#include "other_user.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qs::test {
namespace {

// 9099 is 238B. Listening (0A) on 127.0.0.1 by uid 1000, on 0.0.0.0 by uid 65534,
// a connection (01) to the port by uid 0, and a listener on another port.
constexpr std::string_view tcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:238B 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 101 1 0 100 0 0 10 0\n"
    "   1: 00000000:238B 00000000:0000 0A 00000000:00000000 00:00000000 00000000 65534        0 102 1 0 100 0 0 10 0\n"
    "   2: 0100007F:D431 0100007F:238B 01 00000000:00000000 00:00000000 00000000     0        0 103 1 0 20 4 30 10 -1\n"
    "   3: 0100007F:238C 00000000:0000 0A 00000000:00000000 00:00000000 00000000     7        0 104 1 0 100 0 0 10 0\n"
    "   4: 0200007F:238B 00000000:0000 0A 00000000:00000000 00:00000000 00000000     8        0 105 1 0 100 0 0 10 0\n";

// [::]:9099 by uid 42, ::ffff:127.0.0.1:9099 by uid 43, [::1]:9099 by uid 44.
constexpr std::string_view tcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:238B 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000    42        0 201 1 0 100 0 0 10 0\n"
    "   1: 0000000000000000FFFF00000100007F:238B 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000    43        0 202 1 0 100 0 0 10 0\n"
    "   2: 00000000000000000000000001000000:238B 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000    44        0 203 1 0 100 0 0 10 0\n";

using Listeners = std::vector<LoopbackListener>;

TEST(LocalService, ListenersThatTakeLoopbackConnectionsToThePort) {
  EXPECT_EQ(loopback_listeners(tcp, 9099), (Listeners{{1000, true}, {65534, false}}));
  EXPECT_EQ(loopback_listeners(tcp6, 9099), (Listeners{{42, false}, {43, true}}));
  EXPECT_EQ(loopback_listeners(tcp, 9100), (Listeners{{7, true}}));
  EXPECT_TRUE(loopback_listeners(tcp, 4000).empty());
  // Empty text, a header alone, a non-hex address, a non-numeric uid and an address with no port
  // each give no listener rather than a partial one.
  for (const auto bad : {std::string_view(""), std::string_view("header\n"),
                         std::string_view("header\n 0: zz:238B 00000000:0000 0A 0:0 0:0 0 1000\n"),
                         std::string_view("header\n 0: 0100007F:238B 00000000:0000 0A 0:0 0:0 0 x\n"),
                         std::string_view("header\n 0: 0100007F 00000000:0000 0A 0:0 0:0 0 1000\n")})
    EXPECT_TRUE(loopback_listeners(bad, 9099).empty()) << bad;
}

TEST(LocalService, TheServiceIsThisUsersListenerBoundExactlyToTheLoopbackAddress) {
  using Kind = LocalServiceHolder::Kind;
  const LoopbackListener own{1000, true}, own_wildcard{1000, false}, other{65534, true}, other_wildcard{65534, false};
  struct Case {
    const char* what;
    Listeners listeners;
    Kind kind;
  };
  // Another user's exact bind wins over anything of this user's; this user's exact bind wins over
  // other users' wildcard ones; with no exact bind, another user's wildcard counts as theirs,
  // while this user's own wildcard alone counts as nobody.
  const Case cases[] = {
      {"nothing", {}, Kind::Nobody},
      {"this user's", {own}, Kind::ThisUser},
      {"this user's, twice", {own, own}, Kind::ThisUser},
      // The kernel hands connections to 127.0.0.1 to the exact bind first.
      {"this user's beside another user's wildcard or IPv6 one", {other_wildcard, own, other_wildcard}, Kind::ThisUser},
      {"this user's wildcard one only", {own_wildcard}, Kind::Nobody},
      {"another user's", {other}, Kind::OtherUser},
      {"another user's beside this user's", {own, other}, Kind::OtherUser},
      {"another user's exact one beside this user's wildcard one", {own_wildcard, other}, Kind::OtherUser},
      {"another user's wildcard one, nothing bound exactly", {own_wildcard, other_wildcard}, Kind::OtherUser},
  };
  for (const auto& c : cases) {
    const auto holder = local_service_holder(c.listeners, 1000);
    EXPECT_EQ(holder.kind, c.kind) << c.what;
    // The other uid is checked only for OtherUser results, where 65534 is the only other uid the
    // cases hold.
    if (c.kind == Kind::OtherUser) EXPECT_EQ(holder.other_uid, 65534u) << c.what;
  }
}

TEST(LocalService, AnotherUsersIpv6OnlyListenerOnThePortLeavesTheServiceUp) {
  if (auto why = OtherUser::unavailable(); !why.empty()) GTEST_SKIP() << why;
  // This user's listener on 127.0.0.1:PORT, as the relay holds it.
  int own = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // not held by the other user's helper
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // The port stays 0 from the zeroed address, so bind lets the system pick a free one, which
  // getsockname reads back.
  ASSERT_EQ(::bind(own, reinterpret_cast<sockaddr*>(&a), n), 0);
  ASSERT_EQ(::listen(own, 1), 0);
  ASSERT_EQ(::getsockname(own, reinterpret_cast<sockaddr*>(&a), &n), 0);
  const std::uint16_t port = ntohs(a.sin_port);
  const unsigned me = ::getuid();
  EXPECT_EQ(local_service_holder(port, me).kind, LocalServiceHolder::Kind::ThisUser);
  {
    OtherUser other;
    const auto listening = other.listen_v6_only(port);
    ASSERT_TRUE(listening);
    // A reply of 0 means the helper's IPv6-only listen failed, and the test skips.
    if (*listening == 0) GTEST_SKIP() << "no IPv6 here";
    EXPECT_EQ(local_service_holder(port, me).kind, LocalServiceHolder::Kind::ThisUser);
    ::close(own);
    // Without this user's listener, the other one is what is there.
    const auto holder = local_service_holder(port, me);
    // With this user's socket closed, the remaining listener on the port is the helper's, run as
    // uid 65534.
    EXPECT_EQ(holder.kind, LocalServiceHolder::Kind::OtherUser);
    EXPECT_EQ(holder.other_uid, 65534u);
  }
}

TEST(LocalService, OnlyALoopbackHttpOriginNamesAPort) {
  EXPECT_EQ(loopback_port("http://127.0.0.1:9099"), 9099);
  for (const auto bad : {"", "http://127.0.0.1:", "http://127.0.0.1:0", "http://127.0.0.1:65536",
                         "http://127.0.0.1:90x", "https://127.0.0.1:9099", "http://localhost:9099"})
    EXPECT_FALSE(loopback_port(bad)) << bad;
}

}  // namespace
}  // namespace qs::test
