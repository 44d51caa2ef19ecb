/*
 * Builds a test application with either the authentication plugin alone or the whole assembled
 * set, its settings pointed at the fake provider and its stores held in memory, then runs the
 * headless host on a window thread. Every report from the host goes through record(), which stores
 * the line under the mutex, wakes wait_for() callers and then calls the on_line hook.
 * invoke_async() queues a command onto the window thread and fulfils a future from the reply
 * callback; invoke() blocks on that future.
 */
#include "auth_app.hpp"

#include "application/assemble.hpp"
#include "authentication/kept_session.hpp"
#include "authentication/plugin.hpp"

#include <chrono>

namespace qs::test {

AuthSettings settings_for(const FakeProvider& provider) {
  return AuthSettings{
      .authorization_endpoint = provider.authorization_endpoint(),
      .token_endpoint = provider.token_endpoint(),
      .client_id = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com",
      .client_secret = "GOCSPX-fake-secret/with+marks&more",
      .scope = "https://www.googleapis.com/auth/userinfo.email",
  };
}

AuthApp::AuthApp(bool assembled)
    : host([this](const std::string& kind, const std::string& name, const Json& value) {
        record(kind, name, value);
      }) {
  if (assembled) assemble(app);
  else app.add_plugin(authentication_plugin());
  app.manage_new<AuthSettings>(settings_for(provider));
  // The shared store pointer the test keeps is handed over, so auth.store->load() reads what the
  // application saved.
  app.manage<TokenStore>(store);
  app.manage_new<SessionState>(session_store);
  host.set_window_event_sink([this](WindowEvent& event) { app.window_event(event); });
  // The lambda holds launched by reference. The wait at the end of the constructor keeps it alive
  // until set_value has run.
  std::promise<void> launched;
  // The launch is queued before the window thread starts, so it is the first work the host runs. A
  // failed launch aborts the process because the constructor has no result to return.
  host.dispatch([&] {
    auto r = app.launch(host, [&]() -> Result<void> {
      host.create_window("main");
      return {};
    });
    if (!r) std::abort();
    launched.set_value();
  });
  window_thread_ = std::thread([this] { host.run(); });
  launched.get_future().wait();
}

AuthApp::~AuthApp() {
  host.quit();
  window_thread_.join();
  app.shutdown();
}

// The hook is copied under the lock and called only after the lock is released. A hook that calls
// lines() or on_line() therefore does not deadlock, and waiters are woken before the hook runs.
void AuthApp::record(const std::string& kind, const std::string& name, const Json& value) {
  std::function<void(const HostLine&)> fn;
  HostLine line{kind, name, value};
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    fn = on_line_;
  }
  changed_.notify_all();
  if (fn) fn(line);
}

void AuthApp::on_line(std::function<void(const HostLine&)> fn) {
  std::lock_guard lock(mutex_);
  on_line_ = std::move(fn);
}

std::vector<HostLine> AuthApp::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::optional<HostLine> AuthApp::wait_for(const std::function<bool(const HostLine&)>& match) {
  std::unique_lock lock(mutex_);
  std::optional<HostLine> found;
  // The predicate rescans every line recorded so far, so a line that arrived before the call also
  // matches. After ten seconds without a match, found stays empty.
  changed_.wait_for(lock, std::chrono::seconds(10), [&] {
    for (const auto& l : lines_)
      if (match(l)) {
        found = l;
        return true;
      }
    return false;
  });
  return found;
}

std::future<Reply> AuthApp::invoke_async(const std::string& name, Json args) {
  // The promise is shared because the reply callback may run after this function returns. Both the
  // dispatched lambda and the callback keep it alive.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  host.dispatch([this, name, args = std::move(args), promise]() mutable {
    app.invoke(name, std::move(args), "main",
               [promise](bool ok, const Json& v) { promise->set_value({ok, v}); });
  });
  return future;
}

Reply AuthApp::invoke(const std::string& name, Json args) { return invoke_async(name, std::move(args)).get(); }

}  // namespace qs::test
