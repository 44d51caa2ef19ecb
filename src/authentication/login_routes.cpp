#include "authentication/login_routes.hpp"

#include "authentication/auth_server.hpp"
#include "authentication/kept_token.hpp"
#include "authentication/token_endpoint.hpp"

#include <httplib.h>

#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>

namespace qs {

namespace {

// Of repeated names the last counts.
std::optional<std::string> last_param(const httplib::Request& req, const std::string& name) {
  auto [first, last] = req.params.equal_range(name);
  if (first == last) return std::nullopt;
  return std::prev(last)->second;
}

// One sign-in, one token: once an exchange has succeeded, the state is spent.
struct Exchange {
  std::mutex mutex;  // held for a whole exchange, so that two redirects are traded one after the other
  bool done = false;
};

bool is_login_route(const httplib::Request& req) { return req.method == "GET" && req.path == "/login"; }

void answer_error(httplib::Response& res) {
  std::cerr << "Error handler\n";
  res.status = 500;
  res.body = login_error_text;
}

// The token of an exchange, or nothing when the code does not buy one.
std::optional<AuthToken> trade_code(const LoginRoute& route, const std::string& code) {
  auto answer = request_exchange(route.settings, code, redirect_address(route.port), route.code_verifier);
  if (!answer) return std::nullopt;
  return make_token(std::move(answer->access_token), answer->expires_in, std::move(answer->refresh_token),
                    utc_now());
}

// The browser names the redirect address's host; any other name is a page
// elsewhere that had a name resolve to this address.
bool is_our_host(const LoginRoute& route, const httplib::Request& req) {
  return req.get_header_value_count("Host") == 1 &&
         req.get_header_value("Host") == "127.0.0.1:" + std::to_string(route.port);
}

void login_handler(const LoginRoute& route, Exchange& exchange, const httplib::Request& req,
                   httplib::Response& res) {
  if (!is_login_route(req) || !is_our_host(route, req)) return answer_error(res);  // HEAD reaches GET handlers
  res.status = 404;
  auto code = last_param(req, "code");
  auto state = last_param(req, "state");
  // A redirect that does not carry this sign-in's state is not ours.
  if (!code || !state || *state != route.state) return;
  std::lock_guard lock(exchange.mutex);
  if (exchange.done) return;
  auto token = trade_code(route, *code);
  if (!token) return;
  keep_token(*route.app, *token);
  exchange.done = true;
  res.status = 200;
  res.body = login_done_text;
}

}  // namespace

void serve_login_routes(httplib::Server& server, const LoginRoute& route) {
  auto exchange = std::make_shared<Exchange>();
  server.Get("/login", [route, exchange](const httplib::Request& req, httplib::Response& res) {
    login_handler(route, *exchange, req, res);
  });
  // Called for every answer of status 400 and above: the login route's own
  // 404 stands; anything else is no route of ours.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (res.status == 500 && res.body == login_error_text) return httplib::Server::HandlerResponse::Handled;
    if (is_login_route(req) && res.status == 404) return httplib::Server::HandlerResponse::Unhandled;
    if (!is_login_route(req)) answer_error(res);
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    answer_error(res);
  });
}

}  // namespace qs
