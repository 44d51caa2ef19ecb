// An application with the authentication plugin, a headless shell running on
// its own window thread, a fake provider, and a token store and a session
// store in memory.
#pragma once

#include "authentication/auth_settings.hpp"
#include "fake_provider.hpp"
#include "memory_store.hpp"
#include "shell/app.hpp"
#include "shell/headless_host.hpp"

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

struct Reply {
  bool ok;
  Json value;
};

// One line of what reached the pages, the windows or the system.
struct HostLine {
  std::string kind;
  std::string name;
  Json value;
};

class AuthApp {
 public:
  // `assembled`: the whole application (every plugin), as the program has it.
  explicit AuthApp(bool assembled = false);
  ~AuthApp();

  std::future<Reply> invoke_async(const std::string& name, Json args = Json::object());
  Reply invoke(const std::string& name, Json args = Json::object());

  // Waits (up to a few seconds) for a host line that matches; the match.
  std::optional<HostLine> wait_for(const std::function<bool(const HostLine&)>& match);
  std::vector<HostLine> lines() const;
  // Called on the window thread for each host line, after it is recorded.
  void on_line(std::function<void(const HostLine&)> fn);

  App app;
  HeadlessHost host;
  FakeProvider provider;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  // The hosted client's session records, in place of their keyring item.
  std::shared_ptr<TokenStore> session_store = std::make_shared<MemoryStore>();

 private:
  void record(const std::string& kind, const std::string& name, const Json& value);

  mutable std::mutex mutex_;  // guards lines_, on_line_
  std::condition_variable changed_;
  std::vector<HostLine> lines_;
  std::function<void(const HostLine&)> on_line_;
  std::thread window_thread_;
};

AuthSettings settings_for(const FakeProvider& provider);

}  // namespace qs::test
