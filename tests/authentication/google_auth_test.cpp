// The browser sign-in end to end against the fake provider: the window opens
// on the authorization page, the provider redirects to the login server, the
// token comes back and the window closes; and the ways it ends without one.
#include "auth_app.hpp"
#include "authentication/auth_server.hpp"
#include "authentication/kept_token.hpp"
#include "authentication/states.hpp"
#include "browser.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace qs::test {
namespace {

bool is_open(const HostLine& l) { return l.kind == "window" && l.name == "open"; }
bool is_close(const HostLine& l) { return l.kind == "window" && l.name == "close" && l.value == "auth"; }
bool is_login_failure(const HostLine& l) { return l.kind == "event" && l.name == "loginFailure"; }

class GoogleAuthTest : public ::testing::Test {
 protected:
  GoogleAuthTest() : auth(true) {}

  std::future<Reply> sign_in() { return auth.invoke_async("plugin:authentication|google_auth"); }
  // The address the window `auth` was opened on.
  std::string opened_address() {
    // Waits for the window to open and checks its label and title, then waits until the login
    // server answers, so browsing the address cannot outrun it.
    auto line = auth.wait_for(is_open);
    if (!line) return {};
    EXPECT_EQ(line->value["label"], "auth");
    EXPECT_EQ(auth.host.title("auth"), "Quelvari Studio authentication");
    const std::string url = line->value["url"];
    EXPECT_TRUE(wait_redirect_listening(url)) << url;
    return url;
  }
  int count(bool (*match)(const HostLine&)) {
    int n = 0;
    // Adds 0 or 1 for each host line, since bool converts to int.
    for (const auto& l : auth.lines()) n += match(l);
    return n;
  }
  bool server_running() {
    auto& state = *auth.app.try_state<LoginServerState>();
    std::lock_guard lock(state.mutex);
    // The login server counts as running while its stop sender is in the state.
    return state.sender.has_value();
  }
  static std::optional<Reply> within(std::future<Reply>& f, int ms = 10000) {
    // Gives nullopt if the future is not ready within ms, 10 s by default, so a hung sign-in fails
    // the test instead of blocking it.
    if (f.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready) return std::nullopt;
    return f.get();
  }

  AuthApp auth;
};

TEST_F(GoogleAuthTest, SignsInThroughTheBrowserAndClosesTheWindow) {
  auto answer = sign_in();
  const std::string address = opened_address();
  ASSERT_FALSE(address.empty());
  // Browsing the authorization page follows the provider's redirect to the login server, which
  // answers with the done page.
  auto page = browse(address);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, login_done_text);

  auto reply = within(answer);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->ok) << reply->value;
  EXPECT_EQ(reply->value["accessToken"], FakeProvider::access_token);
  EXPECT_EQ(reply->value["refreshToken"], FakeProvider::refresh_token);
  // A successful sign-in closes the auth window without any loginFailure event.
  EXPECT_TRUE(auth.wait_for(is_close));
  EXPECT_EQ(count(is_login_failure), 0);
  // Kept for the next run, and the server stays up until close_server.
  EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value, reply->value);
  EXPECT_TRUE(server_running());
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, nullptr);
}

TEST_F(GoogleAuthTest, AsksForCodeWithStateAndPkceChallenge) {
  auto answer = sign_in();
  browse(opened_address());
  ASSERT_TRUE(within(answer));
  auto asked = auth.provider.authorization_requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].path, "/o/oauth2/v2/auth");
  // The authorization fields must arrive in this order, read from the raw query.
  EXPECT_EQ(asked[0].names, (std::vector<std::string>{"client_id", "redirect_uri", "access_type", "scope",
                                                     "response_type", "state", "code_challenge",
                                                     "code_challenge_method"}));
  auto param = [&](const char* name) { return asked[0].params.find(name)->second; };
  const auto settings = settings_for(auth.provider);
  EXPECT_EQ(param("client_id"), settings.client_id);
  EXPECT_EQ(param("scope"), settings.scope);
  EXPECT_EQ(param("access_type"), "offline");
  EXPECT_EQ(param("response_type"), "code");
  EXPECT_EQ(param("code_challenge_method"), "S256");
  EXPECT_TRUE(param("redirect_uri").starts_with("http://127.0.0.1:"));
  EXPECT_TRUE(param("redirect_uri").ends_with("/login"));
  EXPECT_GE(param("state").size(), 32u);
  // The verifier sent with the code is the one the challenge was made from.
  auto traded = auth.provider.token_requests();
  ASSERT_EQ(traded.size(), 1u);
  const std::string verifier = traded[0].params.find("code_verifier")->second;
  // The fake provider trades the code only for a 43-character verifier whose s256 equals the
  // challenge sent, with the same redirect_uri in both requests.
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(s256(verifier), param("code_challenge"));
  EXPECT_EQ(traded[0].params.find("redirect_uri")->second, param("redirect_uri"));
}

TEST_F(GoogleAuthTest, EndsWithInternalWhenTheUserClosesTheWindow) {
  // The interface answers "loginFailure" with close_server.
  auth.on_line([this](const HostLine& l) {
    if (is_login_failure(l)) auth.invoke_async("plugin:authentication|close_server");
  });
  auto answer = sign_in();
  ASSERT_FALSE(opened_address().empty());
  // Closing the window by hand raises loginFailure once; the hook answers it with close_server,
  // which ends the sign-in with Internal, removes the window and stops the server.
  auth.host.user_close("auth");
  auto reply = within(answer);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->value, "Internal");
  EXPECT_EQ(count(is_login_failure), 1);
  EXPECT_FALSE(auth.host.has_window("auth"));
  EXPECT_FALSE(server_running());
}

TEST_F(GoogleAuthTest, KeepsWaitingAfterARedirectThatIsNotOurs) {
  auto answer = sign_in();
  const std::string address = opened_address();
  // A forged state, no state at all and a denial each reach the login server, which answers 404
  // and keeps waiting; none of them leads to a code exchange.
  auth.provider.script_redirect_state("forged");
  EXPECT_EQ(browse(address).status, 404);
  auth.provider.script_redirect_state(std::nullopt);
  EXPECT_EQ(browse(address).status, 404);
  auth.provider.script_denial();
  EXPECT_EQ(browse(address).status, 404);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_TRUE(auth.provider.token_requests().empty());
  // The user tries again in the same window, and this time it works.
  EXPECT_EQ(browse(address).status, 200);
  auto reply = within(answer);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok) << reply->value;
  auth.invoke("plugin:authentication|close_server");
}

TEST_F(GoogleAuthTest, AnswersAnEarlierTokenAtOnceButNotAnExpiredOne) {
  const AuthToken earlier{"earlier", utc_now() + std::chrono::hours(1), "r"};
  keep_token(auth.app, earlier);
  // An unexpired kept token is answered with no browser step, yet the window still closes and the
  // server is running and stays up.
  auto reply = within(*std::make_unique<std::future<Reply>>(sign_in()));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->value, to_json(earlier));
  EXPECT_TRUE(auth.wait_for(is_close));
  EXPECT_TRUE(server_running());
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, nullptr);
  // Waits up to 5 s, in 500 steps of 10 ms, for the server to stop, so the next sign-in does not
  // find the old one still running.
  for (int i = 0; i < 500 && server_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  // A token that expired a second ago is not answered; the sign-in waits until close_server ends
  // it with Internal.
  keep_token(auth.app, AuthToken{"expired", utc_now() - std::chrono::seconds(1), "r"});
  auto answer = sign_in();
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, nullptr);
  auto ended = within(answer);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value, "Internal");
}

TEST_F(GoogleAuthTest, ASecondCallJoinsTheFirstsWait) {
  auto first = sign_in();
  const std::string address = opened_address();
  auto second = sign_in();
  // The second call neither answers at once nor opens a second window, and one browse answers both
  // with the same token.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  browse(address);
  auto a = within(first);
  auto b = within(second);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(a->value, b->value);
  EXPECT_EQ(count(is_open), 1);

  // And both end with Internal when the server stops first.
  auth.invoke("plugin:authentication|sign_out");
  auth.invoke("plugin:authentication|close_server");
  for (int i = 0; i < 500 && server_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto third = sign_in();
  // Waits for the second window so that the fourth call joins a sign-in already waiting; a single
  // close_server then ends both with Internal.
  for (int i = 0; i < 500 && count(is_open) < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto fourth = sign_in();
  auth.invoke("plugin:authentication|close_server");
  auto c = within(third);
  auto d = within(fourth);
  ASSERT_TRUE(c && d);
  EXPECT_EQ(c->value, "Internal");
  EXPECT_EQ(d->value, "Internal");
  EXPECT_EQ(count(is_open), 2);
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

TEST(GoogleAuthShutdown, EndsAWaitingSignInWhenTheApplicationStops) {
  auto auth = std::make_unique<AuthApp>(true);
  auto answer = auth->invoke_async("plugin:authentication|google_auth");
  auto opened = auth->wait_for(is_open);
  ASSERT_TRUE(opened);
  // The window opens before the server listens; a stop before its thread
  // has run at all is no waiting sign-in.
  ASSERT_TRUE(wait_redirect_listening(opened->value["url"]));
  // Captures stderr so the test can require that the shutdown prints exactly the one line Closing
  // server.
  testing::internal::CaptureStderr();
  auth.reset();  // quits the window loop and shuts the run time down
  // Destroying the application must end the waiting sign-in within 10 s, answering Internal.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto reply = answer.get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "Internal");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Closing server\n");
}

}  // namespace
}  // namespace qs::test
