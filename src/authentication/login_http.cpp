#include "authentication/login_http.hpp"

#include "authentication/peer_owner.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace qs {

namespace {

thread_local LoginHttpServer::Connection* current = nullptr;
thread_local bool refusing = false;  // the connection at hand is closed unread

// A socket read with one deadline for the whole request, so that a peer that
// trickles bytes cannot hold a thread for longer than that either.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(LoginHttpServer::Connection& connection, std::chrono::steady_clock::time_point deadline)
      : connection_(connection), deadline_(deadline) {}

  bool is_readable() const override { return wait(POLLIN); }
  bool is_writable() const override { return wait_write(); }

  ssize_t read(char* ptr, size_t size) override {
    if (!wait(POLLIN)) return -1;
    ssize_t n = ::recv(connection_.fd, ptr, size, 0);
    if (n > 0) connection_.spoke = true;
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!wait_write()) return -1;
    return ::send(connection_.fd, ptr, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  socket_t socket() const override { return connection_.fd; }

 private:
  bool wait(short events) const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{connection_.fd, events, 0};
    return ::poll(&p, 1, static_cast<int>(left.count())) > 0 && !(p.revents & POLLNVAL);
  }
  // Answers are small and go to a local peer: a fixed wait for room to write.
  bool wait_write() const {
    pollfd p{connection_.fd, POLLOUT, 0};
    return ::poll(&p, 1, 2000) > 0 && (p.revents & POLLOUT);
  }
  void address(bool local, std::string& ip, int& port) const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    int r = local ? ::getsockname(connection_.fd, reinterpret_cast<sockaddr*>(&a), &n)
                  : ::getpeername(connection_.fd, reinterpret_cast<sockaddr*>(&a), &n);
    if (r != 0 || a.sin_family != AF_INET) return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(a.sin_port);
  }

  LoginHttpServer::Connection& connection_;
  std::chrono::steady_clock::time_point deadline_;
};

// httplib's pool, counting the connections that wait for one of its threads;
// beyond the cap, a connection is closed as it comes.
class CountingPool : public httplib::TaskQueue {
 public:
  CountingPool(LoginHttpServer& server, std::size_t threads, std::atomic<std::size_t>& waiting)
      : server_(server), pool_(threads), waiting_(waiting) {}
  void enqueue(std::function<void()> fn) override {
    if (waiting_.load() >= server_.limits().max_waiting) {
      refusing = true;
      fn();
      refusing = false;
      return;
    }
    server_.make_room(++waiting_);
    pool_.enqueue([this, fn = std::move(fn)] {
      --waiting_;
      fn();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  LoginHttpServer& server_;
  httplib::ThreadPool pool_;
  std::atomic<std::size_t>& waiting_;
};

// True when the peer has sent something that is not read yet.
bool has_bytes(int fd) {
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

}  // namespace

LoginHttpServer::LoginHttpServer(Limits limits) : limits_(limits) {
  new_task_queue = [this] { return new CountingPool(*this, limits_.max_connections, waiting_); };
  // The request is read; from here on the connection is served to its end.
  set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    if (current) {
      std::lock_guard lock(mutex_);
      current->handling = true;
    }
    return HandlerResponse::Unhandled;
  });
}

bool LoginHttpServer::bind_with_backlog(const std::string& host, int port) {
  if (!bind_to_port(host, port)) return false;
  return ::listen(svr_sock_, 256) == 0;  // a second listen() sets the queue's length
}

void LoginHttpServer::make_room(std::size_t arriving) {
  std::lock_guard lock(mutex_);
  std::size_t busy = arriving;
  for (const auto& c : connections_) busy += c.cut ? 0 : 1;
  if (busy <= limits_.max_connections) return;
  for (auto& c : connections_) {
    if (c.cut || c.handling || c.spoke.load()) continue;
    if (has_bytes(c.fd)) {
      c.spoke = true;
      continue;
    }
    ::shutdown(c.fd, SHUT_RDWR);  // its poll wakes and its read ends
    c.cut = true;
    return;
  }
}

LoginHttpServer::Connection& LoginHttpServer::enter(int fd) {
  std::lock_guard lock(mutex_);
  return connections_.emplace_back(fd);
}

void LoginHttpServer::leave(Connection& connection) {
  std::lock_guard lock(mutex_);
  // Closed under the lock, so that no cut reaches a number the system reuses.
  ::close(connection.fd);
  connections_.remove_if([&](const Connection& c) { return &c == &connection; });
}

bool LoginHttpServer::process_and_close_socket(socket_t sock) {
  // Every local user can connect; only the user's own browser has a redirect
  // to bring. Another user's connection is closed before a byte of it is
  // read, so it never holds a thread.
  if (refusing || !peer_is_own_user(sock)) {
    ::close(sock);
    return false;
  }
  Connection& connection = enter(sock);
  // A thread freed by a cut takes the next connection in line, which cuts
  // again while others still wait behind it.
  make_room(waiting_.load());
  DeadlineStream stream(connection, std::chrono::steady_clock::now() + limits_.request_deadline);
  current = &connection;
  bool closed = false;
  bool served = process_request(stream, true, closed, [](httplib::Request&) {});
  current = nullptr;
  ::shutdown(sock, SHUT_WR);
  leave(connection);
  return served;
}

}  // namespace qs
