#include "authentication/auth_server.hpp"

#include "authentication/login_http.hpp"
#include "authentication/login_routes.hpp"
#include "authentication/pkce.hpp"
#include "authentication/states.hpp"
#include "shell/app.hpp"

#include <httplib.h>

#include <atomic>
#include <iostream>
#include <system_error>
#include <thread>

namespace qs {

namespace {

constexpr std::size_t stop_capacity = 50;

// Empties LoginServerState if it still holds this server's channel.
void forget_server(App& app, const StopReceiver& receiver) {
  auto& state = app.manage_new<LoginServerState>();
  std::lock_guard lock(state.mutex);
  if (state.sender && receiver.feeds_from(*state.sender)) state.sender.reset();
}

// httplib ignores a stop that comes before its loop runs: wait for the loop.
void stop_listening(httplib::Server& server, const std::atomic<bool>& ended) {
  while (!ended.load()) {
    if (server.is_running()) {
      server.stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits for a stop message, the last sender's going or the application's
// shutdown; then stops the server, which lets open requests finish.
void shutdown_signal(App& app, StopReceiver& receiver, httplib::Server& server, std::stop_token shutdown,
                     std::stop_token ended_by_itself, const std::atomic<bool>& ended) {
  std::stop_source wake;
  std::stop_callback on_shutdown(shutdown, [&] { wake.request_stop(); });
  std::stop_callback on_end(ended_by_itself, [&] { wake.request_stop(); });
  if (!receiver.wait(wake.get_token()) && !shutdown.stop_requested()) return;
  std::cerr << "Closing server\n";
  forget_server(app, receiver);
  stop_listening(server, ended);
}

void run_login_server(std::stop_token shutdown, const LoginRoute& route, StopReceiver& receiver) {
  LoginHttpServer server;
  serve_login_routes(server, route);
  // httplib's default shares the port (SO_REUSEPORT) with any socket of the
  // same user; the redirect's code must reach this server alone.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  bool failed = !server.bind_with_backlog("127.0.0.1", route.port);
  if (!failed) {
    std::atomic<bool> ended{false};
    std::stop_source ended_by_itself;
    std::thread signal(
        [&] { shutdown_signal(*route.app, receiver, server, shutdown, ended_by_itself.get_token(), ended); });
    failed = !server.listen_after_bind();
    ended = true;
    ended_by_itself.request_stop();
    signal.join();
  }
  if (failed) {
    std::cerr << "Server stopping due to internal error\n";
    forget_server(*route.app, receiver);
  }
  receiver.close();
}

}  // namespace

std::string redirect_address(Port port) { return "http://127.0.0.1:" + std::to_string(port) + "/login"; }

std::optional<LoginServer> start_login_server(App& app) {
  auto port = pick_free_port();
  if (!port) return std::nullopt;
  return start_login_server_on(app, *port);
}

std::optional<LoginServer> start_login_server_on(App& app, Port port) {
  auto secrets = make_sign_in_secrets();
  if (!secrets) return std::nullopt;
  auto* settings = app.try_state<AuthSettings>();
  LoginRoute route{&app, port, secrets->state, secrets->code_verifier,
                   settings ? *settings : AuthSettings::from_build()};
  auto channel = make_stop_channel(stop_capacity);
  auto receiver = std::make_shared<StopReceiver>(std::move(channel.receiver));
  try {
    app.runtime().spawn_thread(
        [route, receiver](std::stop_token shutdown) { run_login_server(shutdown, route, *receiver); });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return LoginServer{std::move(channel.sender), port, secrets->state, s256_challenge(secrets->code_verifier)};
}

}  // namespace qs
