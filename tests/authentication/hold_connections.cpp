// Stands in for another local user's program: opens COUNT connections to
// 127.0.0.1:PORT, sends one byte on each and holds them. Prints "held N"
// (the connections made), then "closed N" (those the server closed within
// ten seconds), then keeps the rest open until its standard input ends.
//   hold-connections PORT COUNT REQUEST
// sends REQUEST on each connection instead and closes it at once, before the
// server has looked at it: its end shut first, then the socket closed once the
// server's system took that end (FIN_WAIT2), so that what stays of it is
// listed as a closed socket (uid 0, no inode). Prints "sent N" and waits for
// its standard input to end.
//   hold-connections listen6 PORT
// listens on [::]:PORT, IPv6 only, instead; prints "listening 1" (or
// "listening 0" when it cannot) and holds it until its standard input ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void wait_for_end_of_input() {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

void close_after_fin_wait(int fd) {
  ::shutdown(fd, SHUT_WR);
  // The other end's system answers the shut end at once over the loopback.
  for (int i = 0; i < 1000; ++i) {
    tcp_info info{};
    socklen_t n = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &n) != 0 || info.tcpi_state != TCP_FIN_WAIT1) break;
    ::usleep(1000);
  }
  ::close(fd);
}

int listen_v6_only(int port) {
  int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  int on = 1;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_any;
  a.sin6_port = htons(static_cast<uint16_t>(port));
  const bool listening = fd >= 0 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0 &&
                         ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0;
  std::printf("listening %d\n", listening ? 1 : 0);
  std::fflush(stdout);
  wait_for_end_of_input();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "listen6") return listen_v6_only(std::atoi(argv[2]));
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: hold-connections PORT COUNT [REQUEST]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  const std::string request = argc == 4 ? argv[3] : "G";
  std::vector<pollfd> held;
  for (int i = 0; i < count; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      if (fd >= 0) ::close(fd);
      continue;
    }
    held.push_back({fd, POLLIN, 0});
  }
  if (argc == 4) {
    for (auto& p : held) close_after_fin_wait(p.fd);
    std::printf("sent %zu\n", held.size());
    std::fflush(stdout);
    wait_for_end_of_input();
    return 0;
  }
  std::printf("held %zu\n", held.size());
  std::fflush(stdout);

  std::size_t closed = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (closed < held.size()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || ::poll(held.data(), held.size(), static_cast<int>(left)) <= 0) break;
    for (auto& p : held) {
      if (p.fd < 0 || !p.revents) continue;
      char c;
      if (::recv(p.fd, &c, 1, 0) <= 0) {  // closed or reset: nothing was answered
        ::close(p.fd);
        p.fd = -1;
        ++closed;
      }
      p.revents = 0;
    }
  }
  std::printf("closed %zu\n", closed);
  std::fflush(stdout);
  wait_for_end_of_input();
  return 0;
}
