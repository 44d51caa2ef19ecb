// The login server's HTTP server: one request per connection, read within a
// deadline, on a fixed number of threads. Every local user can reach the
// address: a connection whose peer is not a socket of this user is closed
// unread. Connections that send nothing must not hold the threads a real
// redirect needs either: while accepted connections wait for a thread, the
// oldest connection that has sent no byte yet is cut to make room.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

namespace qs {

class LoginHttpServer : public httplib::Server {
 public:
  struct Limits {
    std::size_t max_connections = 16;  // served at once; the threads of the server
    std::size_t max_waiting = 256;     // accepted and waiting for a thread; beyond, closed at once
    std::chrono::milliseconds request_deadline{2000};  // from the start of serving to the request's last byte
  };

  LoginHttpServer() : LoginHttpServer(Limits{}) {}
  // Takes httplib's pre-routing handler for itself (it marks a connection
  // whose request is read): routes must not set another.
  explicit LoginHttpServer(Limits limits);

  // bind_to_port with a longer queue of connections not yet accepted than
  // httplib's five, so that a burst does not drop a browser's connection
  // attempt (the system retries it only after a second).
  bool bind_with_backlog(const std::string& host, int port);

  struct Connection {
    explicit Connection(int socket) : fd(socket) {}
    int fd;
    std::atomic<bool> spoke{false};  // a byte of the request has arrived
    bool handling = false;           // the request is read; guarded by mutex_
    bool cut = false;                // guarded by mutex_
  };

  // When the connections being served and `arriving` more need more than
  // max_connections threads, cuts the oldest one served that has sent nothing.
  void make_room(std::size_t arriving);
  const Limits& limits() const { return limits_; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  Connection& enter(int fd);
  void leave(Connection& connection);

  Limits limits_;
  std::atomic<std::size_t> waiting_{0};  // accepted connections not yet on a thread
  std::mutex mutex_;                    // guards connections_ and each one's `handling`
  std::list<Connection> connections_;   // being served, oldest first
};

}  // namespace qs
