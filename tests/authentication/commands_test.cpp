// refresh_token against the fake provider, get_token and sign_out over the
// token store, the session commands over the session store, and close_server
// over the stop channel.
#include "auth_app.hpp"
#include "authentication/auth_settings.hpp"
#include "authentication/kept_session.hpp"
#include "authentication/kept_token.hpp"
#include "authentication/states.hpp"
#include "authentication/token_store.hpp"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

// Reads the reply's expire text as a UTC time in whole seconds since the epoch; timegm rather than
// mktime keeps the local time zone out, and strptime stops after the seconds, so any text after
// them is ignored.
std::int64_t parse_expire(const std::string& text) {
  std::tm tm{};
  strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &tm);
  return timegm(&tm);
}

class RefreshTest : public ::testing::Test {
 protected:
  Reply refresh(const std::string& token) {
    return auth.invoke("plugin:authentication|refresh_token", {{"token", token}});
  }
  void keep(const std::string& refresh_token) {
    keep_token(auth.app, AuthToken{"old-access", utc_now(), refresh_token});
  }
  AuthApp auth;
};

TEST_F(RefreshTest, AnswersTheProvidersAccessTokenWithTheGivenRefreshToken) {
  // before and after bracket the call, so with expires_in at 3599 the expire read back must lie
  // between before + 3599 and after + 3599, which makes the expiry the request time plus the
  // lifetime the provider gave.
  const auto before = utc_now().time_since_epoch().count();
  auto reply = refresh(FakeProvider::refresh_token);
  const auto after = utc_now().time_since_epoch().count();
  ASSERT_TRUE(reply.ok) << reply.value;
  EXPECT_EQ(reply.value["accessToken"], FakeProvider::refreshed_access_token);
  EXPECT_EQ(reply.value["refreshToken"], FakeProvider::refresh_token);
  const auto expire = parse_expire(reply.value["expire"]);
  EXPECT_GE(expire, before + FakeProvider::expires_in);
  EXPECT_LE(expire, after + FakeProvider::expires_in);
  // Collects the reply's field names so that nothing beyond these three, such as the provider's
  // scope or token type, can slip through.
  std::vector<std::string> keys;
  for (auto& [k, v] : reply.value.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"accessToken", "expire", "refreshToken"}));
}

TEST_F(RefreshTest, PostsItsFieldsInAFormBodyAndNothingInTheAddress) {
  // The space and the ampersand must be form-encoded: sent raw, the ampersand would split the
  // body, names would gain a fifth entry amp, and refresh_token would arrive cut short.
  refresh("1//with space&amp");
  auto seen = auth.provider.token_requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/token");
  EXPECT_EQ(seen[0].query, "");
  EXPECT_EQ(seen[0].content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].names, (std::vector<std::string>{"client_id", "client_secret", "grant_type", "refresh_token"}));
  const auto settings = settings_for(auth.provider);
  EXPECT_EQ(seen[0].params.find("client_id")->second, settings.client_id);
  EXPECT_EQ(seen[0].params.find("client_secret")->second, settings.client_secret);
  EXPECT_EQ(seen[0].params.find("grant_type")->second, "refresh_token");
  EXPECT_EQ(seen[0].params.find("refresh_token")->second, "1//with space&amp");
}

TEST_F(RefreshTest, TakesAnErrorStatusWhoseBodyIsAnAnswer) {
  // A 500 whose body reads as an answer is still taken as one, even with expires_in at 0, and the
  // refresh token in the reply is the one that was sent.
  auth.provider.script_token_answer({500, R"({"access_token":"from-500","expires_in":0})"});
  auto reply = refresh("r");
  ASSERT_TRUE(reply.ok) << reply.value;
  EXPECT_EQ(reply.value["accessToken"], "from-500");
  EXPECT_EQ(reply.value["refreshToken"], "r");
}

TEST_F(RefreshTest, AnswersResponseForAJsonErrorAndDropsTheRefusedKeptToken) {
  // The fake provider refuses every refresh token but its own with a 400 invalid_grant body, so
  // this answers Response; the kept token carries the refused refresh token, so it is dropped.
  keep("refused");
  auto reply = refresh("refused");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "Response");
  EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value, nullptr);
}

TEST_F(RefreshTest, KeepsAKeptTokenWhoseRefreshTokenWasNotTheOneRefused) {
  keep("other");
  EXPECT_EQ(refresh("").value, "Response");  // an empty token is still sent
  ASSERT_EQ(auth.provider.token_requests().size(), 1u);
  EXPECT_EQ(auth.provider.token_requests()[0].params.find("refresh_token")->second, "");
  // Only a kept token whose refresh token equals the refused one is dropped, so "other" survives
  // the refusal of the empty token.
  EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value["refreshToken"], "other");
}

// A body that is not JSON, whether HTML on a 503 or empty on a 200, ends in Internal, while JSON
// that is no usable answer ends in Response: expires_in as a string, an array, expires_in at the
// int64 maximum, or expires_in at 3e11.
TEST_F(RefreshTest, TellsUnreadableAnswersApartFromOutages) {
  struct Case {
    ScriptedAnswer answer;
    const char* error;
  };
  const Case cases[] = {
      {{503, "<html><body>Service Unavailable</body></html>", "text/html"}, "Internal"},
      {{200, "", "application/json"}, "Internal"},
      {{200, R"({"access_token":"a","expires_in":"3599"})"}, "Response"},
      {{200, R"([])"}, "Response"},
      {{200, R"({"access_token":"a","expires_in":9223372036854775807})"}, "Response"},
      {{200, R"({"access_token":"a","expires_in":300000000000})"}, "Response"},
  };
  // The loop refreshes "other", never the kept refresh token, so none of its Response answers may
  // drop the kept one.
  keep("kept");
  for (const auto& c : cases) {
    auth.provider.script_token_answer(c.answer);
    auto reply = refresh("other");
    EXPECT_FALSE(reply.ok) << c.answer.body;
    EXPECT_EQ(reply.value, c.error) << c.answer.body;
  }
  // An outage never costs the kept token.
  auth.provider.script_token_answer({502, "Bad Gateway", "text/plain"});
  EXPECT_EQ(refresh("kept").value, "Internal");
  EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value["refreshToken"], "kept");
}

TEST_F(RefreshTest, AnswersInternalWhenTheEndpointCannotBeReached) {
  auto& settings = *auth.app.try_state<AuthSettings>();
  {
    // The provider is destroyed at the end of the block, so nothing listens on that port any more
    // and the post cannot connect.
    FakeProvider gone;
    settings.token_endpoint = gone.token_endpoint();
  }
  EXPECT_EQ(refresh("r").value, "Internal");
}

TEST_F(RefreshTest, AnswersUrlWhenTheEndpointIsNoAddress) {
  // Text that cannot be read as an address answers Url, which is kept apart from the Internal of
  // an unreachable endpoint.
  auth.app.try_state<AuthSettings>()->token_endpoint = "not an address";
  EXPECT_EQ(refresh("r").value, "Url");
}

TEST_F(RefreshTest, RefusesAMissingOrMistypedToken) {
  // The error names both the argument and the command; a missing key and a wrong type differ only
  // after the colon, and neither reaches the provider.
  auto missing = auth.invoke("plugin:authentication|refresh_token");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value,
            "invalid args `token` for command `refresh_token`: command refresh_token missing required key token");
  auto mistyped = auth.invoke("plugin:authentication|refresh_token", {{"token", 5}});
  EXPECT_EQ(mistyped.value, "invalid args `token` for command `refresh_token`: invalid type: integer `5`, expected a string");
  EXPECT_TRUE(auth.provider.token_requests().empty());
}

TEST(TokenCommands, GetTokenAnswersTheKeptTokenUntilSignOut) {
  AuthApp auth;
  EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value, nullptr);
  const AuthToken token{"access", UtcSeconds{std::chrono::seconds(1683615903)}, "refresh"};
  keep_token(auth.app, token);
  auto kept = auth.invoke("plugin:authentication|get_token");
  ASSERT_TRUE(kept.ok);
  EXPECT_EQ(kept.value, to_json(token));

  auto out = auth.invoke("plugin:authentication|sign_out");
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.value, nullptr);
  EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value, nullptr);
  // Checks that sign_out empties the token state itself and not only the command's answer, reading
  // the state under its mutex.
  auto& state = *auth.app.try_state<TokenState>();
  std::lock_guard lock(state.mutex);
  EXPECT_FALSE(state.token);
}

TEST(TokenCommands, SignOutWithNothingKeptAnswersNull) {
  AuthApp auth;
  auto out = auth.invoke("plugin:authentication|sign_out");
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.value, nullptr);
}

TEST(TokenCommands, GetTokenIgnoresAKeptTextThatIsNoToken) {
  AuthApp auth;
  // None of these texts is a token: the empty text, an empty object, one whose expire is the
  // number 1 rather than the text form the replies use, and an array. Each reads as nothing kept
  // and answers null, not an error.
  for (const char* text : {"", "{}", R"({"accessToken":"a","expire":1,"refreshToken":"r"})", "[1]"}) {
    auth.store->save(text);
    EXPECT_EQ(auth.invoke("plugin:authentication|get_token").value, nullptr) << text;
  }
}

TEST(TokenCommands, CloseServerSendsOneStopMessageWithoutEmptyingTheState) {
  AuthApp auth;
  // With no stop sender in the login server state there is nothing to stop, and the answer is
  // null.
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, nullptr);

  auto [sender, receiver] = make_stop_channel(50);
  auto& server = *auth.app.try_state<LoginServerState>();
  {
    std::lock_guard lock(server.mutex);
    server.sender = sender;
  }
  auto sent = auth.invoke("plugin:authentication|close_server");
  EXPECT_TRUE(sent.ok);
  EXPECT_EQ(sent.value, nullptr);
  EXPECT_TRUE(receiver.wait({}));
  {
    std::lock_guard lock(server.mutex);
    EXPECT_TRUE(server.sender);
  }
  // The first message was taken by wait, so fifty direct sends fill the channel; the next
  // close_server cannot queue its stop and answers Internal, and once the receiver is closed it
  // answers Internal with ok false.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(sender.try_send(), SendResult::Sent);
  EXPECT_EQ(auth.invoke("plugin:authentication|close_server").value, "Internal");  // full
  receiver.close();
  auto closed = auth.invoke("plugin:authentication|close_server");
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.value, "Internal");
}

const std::string get_session = "plugin:authentication|get_session";
const std::string set_session = "plugin:authentication|set_session";
const std::string user_key = "firebase:authUser:key:[DEFAULT]";
const Json user = {{"uid", "u1"}, {"stsTokenManager", {{"refreshToken", "r"}, {"accessToken", "a"}}}};

TEST(SessionCommands, KeepReplaceAndRemoveRecordsByKeyInOneKeptObject) {
  AuthApp auth;
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, nullptr);
  EXPECT_EQ(auth.invoke(set_session, {{"key", user_key}, {"value", user}}).value, true);
  EXPECT_EQ(auth.invoke(set_session, {{"key", "other"}, {"value", "text"}}).value, true);
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, user);
  // Every record lives in one JSON object in the session store, keyed by the key argument, so two
  // set_session calls leave one text that holds both keys.
  EXPECT_EQ(Json::parse(*auth.session_store->load()), (Json{{user_key, user}, {"other", "text"}}));

  const Json next = {{"uid", "u2"}, {"stsTokenManager", Json::object()}};
  auth.invoke(set_session, {{"key", user_key}, {"value", next}});
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, next);
  // A null value removes the key instead of keeping a null, and the other record stays in place.
  auth.invoke(set_session, {{"key", user_key}, {"value", nullptr}});
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, nullptr);
  EXPECT_EQ(auth.invoke(get_session, {{"key", "other"}}).value, "text");
  // The last record gone, nothing is left in the keyring.
  auth.invoke(set_session, {{"key", "other"}, {"value", nullptr}});
  EXPECT_FALSE(auth.session_store->load());
}

TEST(SessionCommands, SignOutForgetsTheSessionAndTheToken) {
  AuthApp auth;
  auth.invoke(set_session, {{"key", user_key}, {"value", user}});
  keep_token(auth.app, AuthToken{"access", utc_now(), "refresh"});
  // sign_out clears the whole session text, not just this key, and empties the token store as
  // well.
  EXPECT_TRUE(auth.invoke("plugin:authentication|sign_out").ok);
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, nullptr);
  EXPECT_FALSE(auth.session_store->load());
  EXPECT_FALSE(auth.store->load());
}

TEST(SessionCommands, ReadAKeptTextTheyDidNotWriteAsNoSessionAndReplaceIt) {
  AuthApp auth;
  // None of these texts is a JSON object, the empty text and a bare null included; each reads as
  // no session, and set_session then replaces it with an object of its own.
  for (const char* text : {"", "not json", "[1]", R"("text")", "5", "null"}) {
    auth.session_store->save(text);
    EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, nullptr) << text;
  }
  EXPECT_EQ(auth.invoke(set_session, {{"key", user_key}, {"value", user}}).value, true);
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, user);
}

// A keyring that is not there: it keeps nothing.
class NoKeyring : public TokenStore {
 public:
  std::optional<std::string> load() override { return std::nullopt; }
  bool save(std::string_view) override { return false; }
  void erase() override {}
};

TEST(SessionCommands, AnswerFalseWhenNothingCanBeKept) {
  AuthApp auth;
  auth.app.try_state<SessionState>()->store = std::make_shared<NoKeyring>();
  // A store that cannot save still gives an ok reply; the failure shows only in the value false,
  // and nothing can be read back afterwards.
  auto reply = auth.invoke(set_session, {{"key", user_key}, {"value", user}});
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, false);
  EXPECT_EQ(auth.invoke(get_session, {{"key", user_key}}).value, nullptr);
}

TEST(SessionCommands, RefuseAMissingOrMistypedKeyOrAMissingValue) {
  AuthApp auth;
  // The key is checked before the value, and a missing value is refused even when the key is good;
  // none of these calls writes to the session store.
  EXPECT_EQ(auth.invoke(get_session).value,
            "invalid args `key` for command `get_session`: command get_session missing required key key");
  EXPECT_EQ(auth.invoke(set_session, {{"key", 1}, {"value", user}}).value,
            "invalid args `key` for command `set_session`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(auth.invoke(set_session, {{"key", user_key}}).value,
            "invalid args `value` for command `set_session`: command set_session missing required key value");
  EXPECT_FALSE(auth.session_store->load());
}

TEST(TokenCommands, RefusesNamesThePluginLacks) {
  AuthApp auth;
  auto reply = auth.invoke("plugin:authentication|get_tokens");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "command get_tokens not found");
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Remembers any earlier value before changing it; a null value unsets the variable instead of
  // setting it to the empty text.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Puts the earlier value back, or unsets the variable if it had none; name_ points at the
  // caller's text, so that text must outlive the object.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(KeyringStore, KeepsNothingQuietlyWithoutASessionBus) {
  // With no session bus address and a runtime directory that does not exist, the keyring store has
  // nowhere to connect, yet each call must fail quietly: save false, load nothing, erase
  // returning, and not one character on stderr.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
  testing::internal::CaptureStderr();
  auto store = make_keyring_store();
  EXPECT_FALSE(store->save("text"));
  EXPECT_FALSE(store->load());
  store->erase();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace qs::test
