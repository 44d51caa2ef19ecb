// Stands in for another local user's program: opens COUNT connections to
// 127.0.0.1:PORT, sends one byte on each and holds them. Prints "held N"
// (the connections made), then "closed N" (those the server closed within
// ten seconds), then keeps the rest open until its standard input ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold-connections PORT COUNT\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  std::vector<pollfd> held;
  for (int i = 0; i < count; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::send(fd, "G", 1, MSG_NOSIGNAL) != 1) {
      if (fd >= 0) ::close(fd);
      continue;
    }
    held.push_back({fd, POLLIN, 0});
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
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}
