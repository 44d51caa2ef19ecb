// The account commands through qs-invoke, the assembled application as the
// program runs it, against the fake provider; and the whole browser sign-in.
#include "browser.hpp"
#include "fake_provider.hpp"
#include "qs_invoke_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace qs::test {
namespace {

// Each command name is this prefix plus the command, and the expected answer lines carry the same
// full name back.
const std::string plugin = "plugin:authentication|";

// These build the exact line expected for a successful or failed command, so whole lines can be
// compared with equality.
Json answer(const std::string& command, Json value) { return {{"command", plugin + command}, {"ok", value}}; }
Json error(const std::string& command, Json value) { return {{"command", plugin + command}, {"error", value}}; }

bool contains(const std::vector<Json>& lines, const Json& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(QsInvokeAuth, AnswersTheTokenCommandsAsTheInterfaceSeesThem) {
  FakeProvider provider;
  // Only one token request is scripted to fail, with a 503 HTML page. The first refresh expects it
  // as Internal, and the next refresh with the same token succeeds.
  provider.script_token_answer({503, "<html>Service Unavailable</html>", "text/html"});
  auto lines = run_qs_invoke({"--provider", provider.origin(),
                              plugin + "get_token", plugin + "sign_out", plugin + "close_server",
                              plugin + "refresh_token", R"({"token":"1//fake-refresh"})",
                              plugin + "refresh_token", R"({"token":"1//fake-refresh"})",
                              plugin + "refresh_token", R"({"token":"1//refused"})",
                              plugin + "refresh_token", R"({"token":7})"});
  // Seven commands give seven answer lines. The three without arguments answer null, and each
  // refresh_token takes the word after it as its JSON arguments.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], answer("get_token", nullptr));
  EXPECT_EQ(lines[1], answer("sign_out", nullptr));
  EXPECT_EQ(lines[2], answer("close_server", nullptr));
  EXPECT_EQ(lines[3], error("refresh_token", "Internal"));
  ASSERT_TRUE(lines[4].contains("ok")) << lines[4];
  EXPECT_EQ(lines[4]["ok"]["accessToken"], FakeProvider::refreshed_access_token);
  EXPECT_EQ(lines[4]["ok"]["refreshToken"], FakeProvider::refresh_token);
  EXPECT_EQ(lines[5], error("refresh_token", "Response"));
  EXPECT_EQ(lines[6], error("refresh_token",
                            "invalid args `token` for command `refresh_token`: invalid type: integer `7`, "
                            "expected a string"));
}

TEST(QsInvokeAuth, RunsTheWholeBrowserSignIn) {
  FakeProvider provider;
  // The run is driven step by step rather than to the end, because the sign-in only finishes once
  // the test acts as the browser on the opened address.
  QsInvoke run({"--provider", provider.origin(), plugin + "google_auth", plugin + "close_server"});
  auto opened = run.next();
  ASSERT_TRUE(opened);
  ASSERT_EQ((*opened)["window"], "open") << *opened;
  EXPECT_EQ((*opened)["value"]["label"], "auth");
  const std::string url = (*opened)["value"]["url"];
  EXPECT_TRUE(url.starts_with(provider.authorization_endpoint() + "?client_id=")) << url;
  ASSERT_TRUE(wait_redirect_listening(url)) << url;

  auto page = browse(url);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "You can close this window and come back to the application");

  auto lines = run.rest();
  EXPECT_EQ(run.wait(), 0);
  ASSERT_FALSE(lines.empty());
  // The sign-in answer may come first or after one other line. The second line is taken when the
  // first has no command key, and at throws if there is none.
  const Json signed_in = lines[0].contains("command") ? lines[0] : lines.at(1);
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in;
  EXPECT_EQ(signed_in["ok"]["accessToken"], FakeProvider::access_token);
  EXPECT_EQ(signed_in["ok"]["refreshToken"], FakeProvider::refresh_token);
  EXPECT_TRUE(contains(lines, Json{{"window", "close"}, {"value", "auth"}}));
  EXPECT_TRUE(contains(lines, answer("close_server", nullptr)));
  for (const auto& l : lines) EXPECT_FALSE(l.contains("event")) << l;
  // The server's closing shows only on standard error, which is read back from the runner's file.
  EXPECT_NE(run.error_output().find("Closing server\n"), std::string::npos) << run.error_output();
}

}  // namespace
}  // namespace qs::test
