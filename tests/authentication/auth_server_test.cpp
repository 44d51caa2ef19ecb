// The login server: GET /login, its stray requests, and its stops.
#include "auth_app.hpp"
#include "authentication/auth_server.hpp"
#include "authentication/states.hpp"
#include "browser.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <netdb.h>
#include <unistd.h>

#include <thread>

namespace qs::test {
namespace {

// A plain listener on 127.0.0.1 that holds its port.
struct Squatter {
  // sin_port is left zero by a{}, so the kernel picks a free port and getsockname reads it back.
  // The socket listens until destruction, so a server started on that port cannot bind.
  Squatter() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~Squatter() { ::close(fd); }
  int fd = -1;
  int port = 0;
};

class LoginServerTest : public ::testing::Test {
 protected:
  // Starts a server the way google_auth does, and waits until it listens.
  void start() {
    {
      // The state is dereferenced without a check. An ASSERT_TRUE failure inside this block
      // returns only from start(), releasing the lock, and the test then goes on with server
      // empty.
      auto& state = *auth.app.try_state<LoginServerState>();
      std::lock_guard lock(state.mutex);
      server = start_login_server(auth.app);
      ASSERT_TRUE(server);
      state.sender = server->sender;
    }
    // wait_listening counts any HTTP answer, so the 500 this server gives to its ping path still
    // shows it is listening.
    ASSERT_TRUE(wait_listening(server->port));
  }
  void set_state(std::optional<StopSender> sender) {
    auto& state = *auth.app.try_state<LoginServerState>();
    std::lock_guard lock(state.mutex);
    state.sender = std::move(sender);
  }
  bool state_empty() {
    auto& state = *auth.app.try_state<LoginServerState>();
    std::lock_guard lock(state.mutex);
    return !state.sender;
  }
  // Polls 500 times at 10 ms, about five seconds at most.
  bool wait_state_empty() {
    for (int i = 0; i < 500; ++i) {
      if (state_empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::optional<AuthToken> stored() {
    auto& state = *auth.app.try_state<TokenState>();
    std::lock_guard lock(state.mutex);
    return state.token;
  }
  // The provider's page for this server's sign-in; it redirects to /login.
  std::string authorization_page(const std::string& state) {
    // redirect_uri is percent-encoded so its colon and slashes stay inside the one query value.
    // The fake provider redirects the browser to that address with a code and the given state.
    return auth.provider.authorization_endpoint() +
           "?redirect_uri=" + httplib::detail::encode_query_param(redirect_address(server->port)) +
           "&state=" + state + "&code_challenge=" + server->code_challenge;
  }
  httplib::Client client() { return httplib::Client("127.0.0.1", server->port); }

  AuthApp auth;
  std::optional<LoginServer> server;
};

TEST_F(LoginServerTest, TradesTheRedirectedCodeAndKeepsTheToken) {
  start();
  auto page = browse(authorization_page(server->state));
  // rfind with position 0 only checks for a prefix: the final address must be the server's /login
  // carrying a code.
  EXPECT_EQ(page.url.rfind(redirect_address(server->port) + "?code=", 0), 0u) << page.url;
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "You can close this window and come back to the application");
  EXPECT_EQ(page.body.size(), 58u);

  auto token = stored();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->access_token, FakeProvider::access_token);
  EXPECT_EQ(token->refresh_token, FakeProvider::refresh_token);
  EXPECT_EQ(auth.store->load(), to_json(*token).dump());

  auto seen = auth.provider.token_requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, "");
  EXPECT_EQ(seen[0].content_type, "application/x-www-form-urlencoded");
  // The form fields must arrive in exactly this order, with nothing in the token request's query.
  EXPECT_EQ(seen[0].names, (std::vector<std::string>{"client_id", "client_secret", "code", "redirect_uri",
                                                     "grant_type", "code_verifier"}));
  // The redirect_uri sent to the token endpoint must equal, byte for byte, the one built for the
  // authorization request.
  EXPECT_EQ(seen[0].params.find("redirect_uri")->second,
            "http://127.0.0.1:" + std::to_string(server->port) + "/login");
  EXPECT_EQ(seen[0].params.find("grant_type")->second, "authorization_code");
}

TEST_F(LoginServerTest, AnswersAnEmptyNotFoundWithoutAUsableCode) {
  start();
  const std::string state = server->state;
  // Each target lacks a code, a matching state or a code the provider knows. Only the last one
  // gets as far as the provider, which is why exactly one token request is counted.
  const std::string cases[] = {
      "/login",
      "/login?error=access_denied&state=" + state,
      "/login?code=4/fake-code-1",
      "/login?code=4/fake-code-1&state=not-ours",
      "/login?code=4/fake-code-1&state=" + state + "&state=not-ours",  // the last one counts
      "/login?code=4/never-issued&state=" + state,
  };
  for (const auto& target : cases) {
    auto res = client().Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, 404) << target;
    EXPECT_EQ(res->body, "") << target;
  }
  EXPECT_FALSE(stored());
  EXPECT_EQ(auth.provider.token_requests().size(), 1u);  // only the code never issued was tried
}

// Trace: the first browse spends code 1. The second browse is redirected with state not-ours and
// gets 404. In the direct request, the matching state comes last and wins, so the server does try
// code 1, and the provider refuses it.
TEST_F(LoginServerTest, TakesTheLastOfRepeatedNames) {
  start();
  browse(authorization_page(server->state));  // issues and spends code 1
  auth.provider.script_redirect_state("not-ours");
  auto denied = browse(authorization_page(server->state));
  EXPECT_EQ(denied.status, 404);
  auto res = client().Get("/login?state=not-ours&code=4/fake-code-1&state=" + server->state);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);  // code 1 is spent: the provider refused it
}

TEST_F(LoginServerTest, KeepsTheEarlierTokenWhenAnExchangeFails) {
  start();
  ASSERT_EQ(browse(authorization_page(server->state)).status, 200);
  const auto first = stored();
  // Two error answers, a 200 without a refresh_token, and a 200 whose expires_in is the largest
  // signed 64-bit value. Each must leave the server answering an empty 404.
  const ScriptedAnswer failures[] = {
      {400, R"({"error":"invalid_grant"})"},
      {503, "<html>down</html>", "text/html"},
      {200, R"({"access_token":"a","expires_in":1})"},
      {200, R"({"access_token":"a","expires_in":9223372036854775807,"refresh_token":"r"})"},
  };
  for (const auto& failure : failures) {
    auth.provider.script_token_answer(failure);
    auto page = browse(authorization_page(server->state));
    EXPECT_EQ(page.status, 404) << failure.body;
    EXPECT_EQ(page.body, "") << failure.body;
  }
  // The failed exchanges neither replace nor clear the first token, and each loop pass can reuse
  // server->state because a failure does not spend it.
  EXPECT_EQ(stored(), first);
}

// A listener another local user could hold on the IPv6 loopback at the same port.
struct V6Squatter {
  // IPV6_V6ONLY lets this socket take the same port number on ::1 without clashing with the
  // server's IPv4 listener. Non-blocking mode lets the check below return at once.
  explicit V6Squatter(int port) {
    fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int yes = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0;
  }
  ~V6Squatter() { ::close(fd); }
  // On a non-blocking socket, accept returns -1 when no connection is queued.
  bool saw_a_connection() const { return ::accept(fd, nullptr, nullptr) >= 0; }
  int fd = -1;
  bool bound = false;
};

TEST_F(LoginServerTest, RedirectsToTheLoopbackAddressSoASocketOnV6NeverSeesIt) {
  start();
  V6Squatter squatter(server->port);
  // bind or listen fails where there is no ::1, or where that port is already held on IPv6.
  if (!squatter.bound) GTEST_SKIP() << "no IPv6 loopback here";
  auto page = browse(authorization_page(server->state));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.url.rfind("http://127.0.0.1:" + std::to_string(server->port) + "/login?", 0), 0u) << page.url;
  EXPECT_FALSE(squatter.saw_a_connection());
  // An address literal leaves a resolver nothing to choose.
  addrinfo* found = nullptr;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  ASSERT_EQ(::getaddrinfo("127.0.0.1", nullptr, &hints, &found), 0);
  for (auto* a = found; a; a = a->ai_next) EXPECT_EQ(a->ai_family, AF_INET);
  ::freeaddrinfo(found);
}

// The provider hands out a fresh code for a state already used. The server refuses it without
// calling the token endpoint, so only one token request exists.
TEST_F(LoginServerTest, SpendsTheStateOnTheFirstSuccess) {
  start();
  ASSERT_EQ(browse(authorization_page(server->state)).status, 200);
  const auto first = stored();
  // The provider hands out a second code for the same state: a replay.
  auto replay = browse(authorization_page(server->state));
  EXPECT_EQ(replay.status, 404);
  EXPECT_EQ(replay.body, "");
  EXPECT_EQ(stored(), first);
  EXPECT_EQ(auth.provider.token_requests().size(), 1u);
}

// A 400 from the token endpoint leaves the state unspent. The next browse, with the provider's
// default answer, succeeds with the same state.
TEST_F(LoginServerTest, KeepsTheStateUsableAfterAFailedExchange) {
  start();
  auth.provider.script_token_answer({400, R"({"error":"invalid_grant"})"});
  EXPECT_EQ(browse(authorization_page(server->state)).status, 404);
  EXPECT_EQ(browse(authorization_page(server->state)).status, 200);
  EXPECT_TRUE(stored());
}

TEST_F(LoginServerTest, RefusesARequestForAnotherHost) {
  start();
  const std::string target = "/login?code=4/fake-code-1&state=" + server->state;
  const std::string port = std::to_string(server->port);
  for (const std::string& host : std::vector<std::string>{"localhost:" + port, "evil.example:" + port, "127.0.0.1", "127.0.0.1:1"}) {
    auto res = client().Get(target, {{"Host", host}});
    ASSERT_TRUE(res) << host;
    EXPECT_EQ(res->status, 500) << host;
    EXPECT_EQ(res->body, "Something went wrong") << host;
  }
  EXPECT_TRUE(auth.provider.token_requests().empty());
  EXPECT_FALSE(stored());
}

// Opens a TCP connection to the server that never sends a byte.
int idle_connection(int port) {
  // The descriptor is returned to the caller, who must close it; -1 means the connect failed.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// connect succeeds once the kernel queues the connection, so flood.size() says how many were
// queued, not how many the server has taken.
TEST_F(LoginServerTest, ServesTheRedirectWhileAFloodOfIdleConnectionsIsOpen) {
  start();
  std::vector<int> flood;
  for (int i = 0; i < 300; ++i) {
    int fd = idle_connection(server->port);
    if (fd >= 0) flood.push_back(fd);
  }
  EXPECT_GE(flood.size(), 100u);
  // The idle connections stay open: the redirect must not wait until their
  // read deadlines pass, one thread-full after another.
  auto page = browse(authorization_page(server->state));
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(stored());
  for (int fd : flood) ::close(fd);
}

// Any path other than exactly /login, and any method other than GET, gets 500 with a fixed body.
// HEAD is checked apart because its answer carries no body.
TEST_F(LoginServerTest, AnswersEveryOtherRequestWithSomethingWentWrong) {
  start();
  auto c = client();
  std::vector<httplib::Result> answers;
  answers.push_back(c.Get("/login/?code=x&state=" + server->state));
  answers.push_back(c.Get("/"));
  answers.push_back(c.Get("/favicon.ico"));
  answers.push_back(c.Get("/LOGIN"));
  answers.push_back(c.Post("/login?code=x&state=" + server->state, "", "text/plain"));
  answers.push_back(c.Put("/login", "", "text/plain"));
  for (auto& res : answers) {
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "Something went wrong");
  }
  auto head = c.Head("/login?code=x&state=" + server->state);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 500);
  EXPECT_TRUE(auth.provider.token_requests().empty());
}

TEST_F(LoginServerTest, StopsOnAMessageAndEmptiesItsState) {
  start();
  testing::internal::CaptureStderr();
  // close_server answers null whether or not a server is running; stderr must hold exactly one
  // Closing line across both calls.
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, nullptr);
  EXPECT_TRUE(wait_state_empty());
  // Polls up to about a second until a GET finds nothing listening.
  for (int i = 0; i < 100 && client().Get("/login"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(client().Get("/login"));
  // Once the state is empty, a second close finds no server.
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Closing server\n");
  // try_send reports Closed only once the server's receiving end is gone, which may lag behind the
  // listener closing.
  for (int i = 0; i < 500 && server->sender.try_send() != SendResult::Closed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server->sender.try_send(), SendResult::Closed);
}

// Dropping the test's copy of the server, then clearing the state, removes every sender the test
// held. The server must take that as a stop and close its port.
TEST_F(LoginServerTest, StopsWhenItsLastSenderGoes) {
  start();
  const Port port = server->port;
  testing::internal::CaptureStderr();
  server.reset();
  set_state(std::nullopt);
  bool stopped = false;
  for (int i = 0; i < 500 && !stopped; ++i) {
    stopped = !httplib::Client("127.0.0.1", port).Get("/login");
    if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Closing server\n");
}

TEST_F(LoginServerTest, FinishesAnExchangeUnderWayWhenStopped) {
  start();
  // The fourth field delays this token answer by 300 units, so the stop below arrives while the
  // exchange is still in flight.
  auth.provider.script_token_answer({200,
                                     R"({"access_token":"late","expires_in":60,"refresh_token":"r"})",
                                     "application/json", 300});
  std::thread browser([&] {
    auto page = browse(authorization_page(server->state));
    EXPECT_EQ(page.status, 200);
  });
  // Waits, about a second at most, until the provider has seen the token request, so the stop
  // lands mid-exchange.
  for (int i = 0; i < 500 && auth.provider.token_requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(server->sender.try_send(), SendResult::Sent);
  ASSERT_TRUE(wait_state_empty());
  browser.join();
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->access_token, "late");
  // The late token is stored even though the stop came first, and afterwards nothing listens on
  // the port.
  EXPECT_FALSE(client().Get("/login"));
}

// The squatter holds the port, so binding fails. The server must write its internal-error line,
// clear the state it was given and close its channel.
TEST_F(LoginServerTest, StopsAsAFailureWhenItsAddressIsTaken) {
  Squatter squatter;
  const int port = squatter.port;
  testing::internal::CaptureStderr();
  std::optional<LoginServer> started;
  {
    // As google_auth does: the server cannot empty the state before it is set.
    auto& state = *auth.app.try_state<LoginServerState>();
    std::lock_guard lock(state.mutex);
    started = start_login_server_on(auth.app, static_cast<Port>(port));
    ASSERT_TRUE(started);
    state.sender = started->sender;
  }
  EXPECT_TRUE(wait_state_empty());
  for (int i = 0; i < 500 && started->sender.try_send() != SendResult::Closed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(started->sender.try_send(), SendResult::Closed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Server stopping due to internal error\n");
}

// The state holds another channel's sender from make_stop_channel(50). The server that fails to
// bind must leave it in place, since it only clears its own.
TEST_F(LoginServerTest, LeavesAnotherServersStateAlone) {
  Squatter squatter;
  const int port = squatter.port;
  auto [other, other_receiver] = make_stop_channel(50);
  set_state(other);
  testing::internal::CaptureStderr();
  auto started = start_login_server_on(auth.app, static_cast<Port>(port));
  ASSERT_TRUE(started);
  for (int i = 0; i < 500 && started->sender.try_send() != SendResult::Closed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The captured stderr is discarded; only the state matters here.
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(state_empty());
}

}  // namespace
}  // namespace qs::test
