// The login server's HTTP server under connections that send nothing: a
// silent one is cut when another needs its thread, none outlives its read
// deadline, and beyond the waiting cap a connection is closed at once;
// another user's connections are closed unread.
#include "authentication/login_http.hpp"

#include "authentication/free_port.hpp"
#include "other_user.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace qs::test {
namespace {

class Peer {
 public:
  explicit Peer(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval wait{10, 0};  // generous: no answer within it is a failure
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~Peer() { ::close(fd_); }
  bool connected() const { return connected_; }
  void ask(const std::string& path) {
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd_, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
  }
  // Everything until the server closes; nothing when it does not close in time.
  std::optional<std::string> read_to_end() {
    std::string all;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) return all;
      if (n < 0) return std::nullopt;
      all.append(buf, static_cast<std::size_t>(n));
    }
  }
  // True while the server has neither answered nor closed.
  bool still_waiting() {
    char c;
    ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class LoginHttpTest : public ::testing::Test {
 protected:
  // Binds; with `accepting`, also takes connections (accept_connections()).
  void serve(LoginHttpServer::Limits limits, bool accepting = true) {
    server = std::make_unique<LoginHttpServer>(limits);
    server->Get("/fast", [this](const httplib::Request&, httplib::Response& res) {
      ++fast_served;
      res.set_content("fast", "text/plain");
    });
    server->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      entered.set_value();
      release.get_future().wait();
      res.set_content("slow", "text/plain");
    });
    // As the login server binds: with its long queue of connections not yet
    // accepted, so that a burst of them is not held back by the system.
    auto free = pick_free_port();
    ASSERT_TRUE(free);
    port = *free;
    ASSERT_TRUE(server->bind_with_backlog("127.0.0.1", port));
    if (accepting) accept_connections();
  }
  void accept_connections() {
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::yield();
  }
  // Stops the server once every connection it took is served.
  void stop() {
    server->stop();
    if (thread.joinable()) thread.join();
  }
  ~LoginHttpTest() override {
    if (server) server->stop();
    if (thread.joinable()) thread.join();
  }

  std::unique_ptr<LoginHttpServer> server;
  std::thread thread;
  int port = 0;
  std::promise<void> entered;
  std::promise<void> release;
  std::atomic<int> fast_served{0};
};

TEST_F(LoginHttpTest, CutsASilentConnectionWhenAnotherNeedsItsThread) {
  serve({.max_connections = 1, .max_waiting = 8, .request_deadline = std::chrono::hours(1)});
  Peer silent(port);
  ASSERT_TRUE(silent.connected());
  Peer real(port);
  real.ask("/fast");
  auto answer = real.read_to_end();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("\r\n\r\nfast"), std::string::npos) << *answer;
  EXPECT_EQ(silent.read_to_end(), "");  // closed without a word, long before its deadline
}

TEST_F(LoginHttpTest, EndsAConnectionThatStaysSilentPastItsDeadline) {
  serve({.max_connections = 4, .max_waiting = 8, .request_deadline = std::chrono::milliseconds(100)});
  Peer silent(port);
  EXPECT_EQ(silent.read_to_end(), "");
}

TEST_F(LoginHttpTest, ServesOneRequestAConnectionAndClosesIt) {
  serve({});
  Peer peer(port);
  peer.ask("/fast");
  auto answer = peer.read_to_end();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("Connection: close"), std::string::npos) << *answer;
}

TEST_F(LoginHttpTest, ClosesAConnectionAtOnceBeyondTheWaitingCap) {
  serve({.max_connections = 1, .max_waiting = 1, .request_deadline = std::chrono::hours(1)});
  Peer busy(port);
  busy.ask("/slow");
  entered.get_future().wait();  // the only thread is taken by a request being handled
  Peer first(port);             // waits for the thread
  Peer second(port);            // one too many
  EXPECT_EQ(second.read_to_end(), "");
  EXPECT_TRUE(first.still_waiting());
  release.set_value();
  first.ask("/fast");
  auto answer = first.read_to_end();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("\r\n\r\nfast"), std::string::npos);
  EXPECT_TRUE(busy.read_to_end());
}

TEST_F(LoginHttpTest, ClosesAnotherUsersConnectionsUnreadWhileTheRedirectIsAnswered) {
  if (auto why = OtherUser::unavailable(); !why.empty()) GTEST_SKIP() << why;
  // Each of its connections has sent a byte, so none of them is silent, and
  // none would reach its deadline within the test.
  serve({.max_connections = 4, .max_waiting = 256, .request_deadline = std::chrono::hours(1)});
  OtherUser other;
  ASSERT_EQ(other.hold(port, 32), 32);
  Peer real(port);
  real.ask("/fast");
  auto answer = real.read_to_end();
  ASSERT_TRUE(answer) << "the redirect was not answered while another user held connections";
  EXPECT_NE(answer->find("\r\n\r\nfast"), std::string::npos) << *answer;
  EXPECT_EQ(other.closed(), 32);  // and none was answered
}

TEST_F(LoginHttpTest, ServesNoRequestOfAnotherUserWhoseSocketClosedBeforeItWasChecked) {
  if (auto why = OtherUser::unavailable(); !why.empty()) GTEST_SKIP() << why;
  // The server takes no connection until all of them wait in its queue: a
  // flood of plain ones, then requests each closed as soon as it was sent,
  // whose sockets are listed as uid 0 (root's, as the test runs) by the time
  // they are checked.
  serve({.max_connections = 4, .max_waiting = 256, .request_deadline = std::chrono::hours(1)}, false);
  OtherUser flood, blind;
  ASSERT_EQ(flood.hold(port, 100), 100);
  ASSERT_EQ(blind.send_and_close(port, 20, "GET /fast HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), 20);
  Peer real(port);
  real.ask("/fast");
  accept_connections();
  auto answer = real.read_to_end();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("\r\n\r\nfast"), std::string::npos) << *answer;
  EXPECT_EQ(flood.closed(), 100);
  stop();
  EXPECT_EQ(fast_served.load(), 1) << "a request of another user was served";
}

}  // namespace
}  // namespace qs::test
