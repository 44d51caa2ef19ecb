// The token kept in the system keyring through the Secret Service. Run by
// with-session-bus.sh in a private session: "keyring" with GNOME Keyring
// unlocked, "bare" with a bus and no keyring. Outside both, it skips.
#include "authentication/token_store.hpp"
#include "browser.hpp"
#include "fake_provider.hpp"
#include "qs_invoke_runner.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qs::test {
namespace {

std::string session() {
  const char* mode = std::getenv("QS_TEST_SESSION");
  return mode ? mode : "";
}

// Expands to a bare if statement that skips the rest of the test when the session is not the one
// named, so it goes first in a test body.
#define REQUIRE_SESSION(mode) \
  if (session() != (mode)) GTEST_SKIP() << "needs the private " << (mode) << " session of with-session-bus.sh"

const std::string plugin = "plugin:authentication|";

TEST(Keyring, KeepsReplacesAndErasesTheToken) {
  REQUIRE_SESSION("keyring");
  auto store = make_keyring_store();
  // Erased first so that a token left in the keyring by an earlier run cannot make the first load
  // succeed.
  store->erase();
  EXPECT_FALSE(store->load());
  ASSERT_TRUE(store->save(R"({"accessToken":"a"})"));
  EXPECT_EQ(store->load(), R"({"accessToken":"a"})");
  ASSERT_TRUE(store->save(R"({"accessToken":"b"})"));
  // A store made afresh reads b, so the token lives in the keyring rather than in the store
  // object, and the second save replaced the first.
  EXPECT_EQ(make_keyring_store()->load(), R"({"accessToken":"b"})");
  store->erase();
  EXPECT_FALSE(store->load());
}

TEST(Keyring, KeepsTheSessionApartFromTheGoogleToken) {
  REQUIRE_SESSION("keyring");
  auto google = make_keyring_store();
  auto session = make_keyring_store("session");
  ASSERT_TRUE(google->save("token"));
  ASSERT_TRUE(session->save("records"));
  EXPECT_EQ(google->load(), "token");
  // A fresh store under the name session reads its own entry; erasing it below must leave the
  // unnamed store's token in place.
  EXPECT_EQ(make_keyring_store("session")->load(), "records");
  session->erase();
  EXPECT_FALSE(session->load());
  EXPECT_EQ(google->load(), "token");
  google->erase();
}

TEST(Keyring, KeepsTheSignInAcrossRunsUntilSignOut) {
  REQUIRE_SESSION("keyring");
  FakeProvider provider;
  Json token;
  {
    QsInvoke run({"--provider", provider.origin(), plugin + "google_auth", plugin + "close_server"}, true);
    auto opened = run.next();
    ASSERT_TRUE(opened && opened->contains("window")) << opened.value_or(nullptr);
    const std::string url = (*opened)["value"]["url"];
    ASSERT_TRUE(wait_redirect_listening(url));
    ASSERT_EQ(browse(url).status, 200);
    // Only the line answering google_auth with an ok value gives the token; the run's other lines
    // are passed over.
    for (auto& line : run.rest())
      if (line.contains("ok") && line["command"] == plugin + "google_auth") token = line["ok"];
    ASSERT_TRUE(token.is_object());
  }
  auto next_run = run_qs_invoke({plugin + "get_token", plugin + "sign_out", plugin + "get_token"}, true);
  ASSERT_EQ(next_run.size(), 3u);
  EXPECT_EQ(next_run[0]["ok"], token);
  EXPECT_EQ(next_run[1]["ok"], nullptr);
  EXPECT_EQ(next_run[2]["ok"], nullptr);
  // A later run still finds nothing, so sign_out removed the token from the keyring and not only
  // from that run.
  EXPECT_EQ(run_qs_invoke({plugin + "get_token"}, true).at(0)["ok"], nullptr);
}

TEST(Keyring, IsQuietAndKeepsNothingWithoutASecretService) {
  REQUIRE_SESSION("bare");
  testing::internal::CaptureStderr();
  auto store = make_keyring_store();
  EXPECT_FALSE(store->save("text"));
  EXPECT_FALSE(store->load());
  store->erase();
  // With no Secret Service, save fails, load finds nothing and erase does nothing, all without
  // writing to standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace qs::test
