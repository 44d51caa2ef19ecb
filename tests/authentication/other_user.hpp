// Connections from another local user: hold-connections run as uid and gid
// 65534 through setpriv. Only root can start it; tests skip otherwise.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qs::test {

class OtherUser {
 public:
  // Why the other user cannot be played here; empty when it can.
  static std::string unavailable();

  // Starts hold-connections against 127.0.0.1:port with `count` connections
  // and waits for its "held N" line: N, or nothing when it did not start.
  std::optional<int> hold(int port, int count);
  // Sends `request` on `count` connections, closing each at once, and waits
  // for its "sent N" line: N, or nothing when it did not start.
  std::optional<int> send_and_close(int port, int count, const std::string& request);
  // Listens on [::]:port with IPV6_V6ONLY: 1 when it does, 0 when it cannot,
  // nothing when it did not start.
  std::optional<int> listen_v6_only(int port);
  // Its "closed N" line: N, or nothing.
  std::optional<int> closed();
  // Lets it close what it holds and waits for it to end.
  ~OtherUser();

 private:
  bool start(const std::vector<std::string>& args);
  std::optional<int> number_after(const std::string& word);

  std::filesystem::path dir_;  // a copy of the helper that uid 65534 may run
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

}  // namespace qs::test
