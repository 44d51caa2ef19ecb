// The choice of the login server's port.
#include "authentication/free_port.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>

namespace qs {
namespace {

// The draw that lands on the port: the least x with high32(x * 10000) = port - 15000.
std::uint32_t draw_for(Port port) {
  const std::uint64_t k = port - 15000;
  return static_cast<std::uint32_t>(((k << 32) + 9999) / 10000);
}

// A draw whose product has these low 32 bits (a multiple of 16).
std::uint32_t draw_with_low_bits(std::uint32_t low) {
  // 10000 = 16 * 625; invert 625 modulo 2^28 by Newton's iteration.
  std::uint32_t inverse = 625;
  for (int i = 0; i < 5; ++i) inverse *= 2 - 625 * inverse;
  return ((low >> 4) * inverse) & 0x0FFFFFFF;
}

// A TCP listener on 0.0.0.0 that holds its port while it lives.
class HeldPort {
 public:
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 1);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  Port port() const { return port_; }

 private:
  int fd_ = -1;
  Port port_ = 0;
};

RandomSource scripted(std::deque<std::uint32_t> values) {
  return [values = std::move(values)]() mutable {
    auto v = values.front();
    if (values.size() > 1) values.pop_front();
    return v;
  };
}

TEST(FreePort, DrawsOnlyPortsFrom15000To24999) {
  EXPECT_EQ(port_from_draw(0), 15000);
  EXPECT_EQ(port_from_draw(0xFFFFFFFF), 24999);
  EXPECT_EQ(port_from_draw(0x80000000), 20000);
  for (Port p : {15000, 15001, 19999, 24998, 24999}) EXPECT_EQ(port_from_draw(draw_for(p)), p) << p;
}

TEST(FreePort, DrawsAgainInTheBiasedTail) {
  const auto last_kept = draw_with_low_bits(0xFFFFE370);
  const auto first_redrawn = draw_with_low_bits(0xFFFFE380);
  ASSERT_EQ(static_cast<std::uint32_t>(std::uint64_t{last_kept} * 10000), 0xFFFFE370u);
  ASSERT_EQ(static_cast<std::uint32_t>(std::uint64_t{first_redrawn} * 10000), 0xFFFFE380u);
  EXPECT_TRUE(port_from_draw(last_kept));
  EXPECT_FALSE(port_from_draw(first_redrawn));
  EXPECT_FALSE(port_from_draw(draw_with_low_bits(0xFFFFFFF0)));
}

TEST(FreePort, BindsAndReleasesAtOnce) {
  auto v4 = try_bind_tcp_v4(0);
  ASSERT_TRUE(v4);
  EXPECT_NE(*v4, 0);
  EXPECT_EQ(try_bind_tcp_v4(*v4), v4);  // released, so free again
  EXPECT_TRUE(is_udp_port_free(*v4) || !try_bind_tcp_v6(0));
  HeldPort held;
  EXPECT_FALSE(try_bind_tcp_v4(held.port()));
}

TEST(FreePort, TakesTheFirstFreeDrawnPort) {
  HeldPort held;
  ASSERT_GE(held.port(), 1);
  // A free port of the range, found the way the picker would.
  Port free = 0;
  for (Port p = 15000; p < 25000 && free == 0; ++p)
    if (p != held.port() && try_bind_tcp_v6(p) && try_bind_tcp_v4(p) && is_udp_port_free(p)) free = p;
  ASSERT_NE(free, 0);
  if (held.port() >= 15000 && held.port() < 25000) {
    EXPECT_EQ(pick_free_port(scripted({draw_for(held.port()), draw_for(free)})), free);
  }
  // Redraws are no tries: fifteen of them still leave the first try.
  std::deque<std::uint32_t> values(15, draw_with_low_bits(0xFFFFFFF0));
  values.push_back(draw_for(free));
  EXPECT_EQ(pick_free_port(scripted(values)), free);
}

TEST(FreePort, AsksTheSystemWhenTenDrawsAreTaken) {
  // Hold a port of the range and draw only it.
  std::optional<Port> held_port;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  for (Port p = 15000; p < 25000 && !held_port; ++p) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(p);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0) held_port = p;
  }
  ASSERT_TRUE(held_port);
  int draws = 0;
  auto port = pick_free_port([&] {
    ++draws;
    return draw_for(*held_port);
  });
  ::close(fd);
  EXPECT_EQ(draws, 10);
  ASSERT_TRUE(port);
  EXPECT_NE(*port, *held_port);
}

}  // namespace
}  // namespace qs
