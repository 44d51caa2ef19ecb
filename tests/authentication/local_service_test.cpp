// Who holds the local sign-in service's port, read from tables as /proc/net/tcp
// and /proc/net/tcp6 write them (this machine's byte order: little-endian).
#include "authentication/local_service.hpp"

#include <gtest/gtest.h>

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

TEST(LocalService, ListenersThatTakeLoopbackConnectionsToThePort) {
  EXPECT_EQ(loopback_listener_owners(tcp, 9099), (std::vector<unsigned>{1000, 65534}));
  EXPECT_EQ(loopback_listener_owners(tcp6, 9099), (std::vector<unsigned>{42, 43}));
  EXPECT_EQ(loopback_listener_owners(tcp, 9100), (std::vector<unsigned>{7}));
  EXPECT_TRUE(loopback_listener_owners(tcp, 4000).empty());
  for (const auto bad : {std::string_view(""), std::string_view("header\n"),
                         std::string_view("header\n 0: zz:238B 00000000:0000 0A 0:0 0:0 0 1000\n"),
                         std::string_view("header\n 0: 0100007F:238B 00000000:0000 0A 0:0 0:0 0 x\n"),
                         std::string_view("header\n 0: 0100007F 00000000:0000 0A 0:0 0:0 0 1000\n")})
    EXPECT_TRUE(loopback_listener_owners(bad, 9099).empty()) << bad;
}

TEST(LocalService, TheServiceIsUpOnlyWhenThisUserAloneHoldsThePort) {
  using Kind = LocalServiceHolder::Kind;
  EXPECT_EQ(local_service_holder({}, 1000).kind, Kind::Nobody);
  EXPECT_EQ(local_service_holder({1000}, 1000).kind, Kind::ThisUser);
  EXPECT_EQ(local_service_holder({1000, 1000}, 1000).kind, Kind::ThisUser);
  for (const auto& owners : {std::vector<unsigned>{65534}, {1000, 65534}, {65534, 1000}}) {
    const auto holder = local_service_holder(owners, 1000);
    EXPECT_EQ(holder.kind, Kind::OtherUser);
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
