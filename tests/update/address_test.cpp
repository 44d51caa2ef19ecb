// The endpoint's address, the addresses the check may reach, the service's
// answer and the question to the user.
#include "update/address.hpp"
#include "update/offer.hpp"
#include "update/question.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>

namespace qs::update {
namespace {

// endpoint_address replaces each of the stored path's three encoded placeholders with the given
// architecture, target and version. An origin ending in a slash still gives a single slash before
// studio, and a prerelease such as 1.2.1-rc.1 passes through unchanged.
TEST(Endpoint, FillsTheThreePlaceholdersOfTheStoredPath) {
  EXPECT_EQ(endpoint_path, "/studio/get_version/%7B%7Barch%7D%7D/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D");
  EXPECT_EQ(endpoint_address("https://updates.example", "x86_64", "linux", "1.2.1"),
            "https://updates.example/studio/get_version/x86_64/linux/1.2.1");
  EXPECT_EQ(endpoint_address("https://updates.example/", "aarch64", "linux", "1.2.1-rc.1"),
            "https://updates.example/studio/get_version/aarch64/linux/1.2.1-rc.1");
}

TEST(Address, OnlyHttpsAndLoopbackHttpInTests) {
  struct Case {
    const char* url;
    bool loopback_http;
    bool allowed;
  };
  const Case cases[] = {
      {"https://updates.example/x", false, true},
      {"https://updates.example:8443/x", false, true},
      {"http://updates.example/x", false, false},
      {"http://updates.example/x", true, false},  // plain http only to this machine
      {"http://127.0.0.1:8080/x", false, false},   // and only in tests
      {"http://127.0.0.1:8080/x", true, true},
      {"http://localhost/x", true, true},
      {"http://[::1]:9/x", true, true},
      {"http://127.0.0.1@updates.example/x", true, false},  // the host is updates.example
      {"file:///etc/passwd", true, false},
      {"ftp://updates.example/x", false, false},
      {"updates.example/x", false, false},
      {"", false, false},
      {"https://", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(allowed_address(c.url, c.loopback_http), c.allowed) << c.url;
}

// The signature field arrives base64-encoded and comes out as its decoded text. Unknown fields
// such as extra are ignored, and the version is also parsed into parts, here minor 3, for
// comparison.
TEST(Offer, ReadsTheAnswerAndDecodesTheSignature) {
  auto offer = parse_offer(R"({"version":"1.3.0","notes":"Faster.","url":"https://u/p.tar.gz",)"
                           R"("signature":")" + test::base64("untrusted comment: x\n") + R"(","extra":1})");
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_EQ(offer->version_text, "1.3.0");
  EXPECT_EQ(offer->version.minor, 3u);
  EXPECT_EQ(offer->notes, "Faster.");
  EXPECT_EQ(offer->url, "https://u/p.tar.gz");
  EXPECT_EQ(offer->signature, "untrusted comment: x\n");

  // Null or absent notes, url and signature each become empty strings, not errors.
  auto bare = parse_offer(R"({"version":"1.2.1","notes":null})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->notes, "");
  EXPECT_EQ(bare->url, "");
  EXPECT_EQ(bare->signature, "");
}

// Every body must fail: not JSON, JSON that is not an object, a missing or non-string version, a
// version of two parts, fields of the wrong type, or a signature that is not base64.
TEST(Offer, RefusesAnswersOfTheWrongShape) {
  for (const char* body : {"", "not json", "[]", "\"1.3.0\"", "{}", R"({"version":130})", R"({"version":"1.3"})",
                           R"({"version":"1.3.0","notes":5})", R"({"version":"1.3.0","url":true})",
                           R"({"version":"1.3.0","signature":["a"]})", R"({"version":"1.3.0","signature":"%%%"})"})
    EXPECT_FALSE(parse_offer(body)) << body;
}

TEST(Question, TitleAndTextAsTheUserSeesThem) {
  auto box = update_question("Quelvari Studio", "1.2.1", "1.3.0", "Line one\nLine two");
  EXPECT_EQ(box.title, "A new version of Quelvari Studio is available! ");
  EXPECT_EQ(box.text,
            "Quelvari Studio 1.3.0 is now available -- you have 1.2.1.\n\nWould you like to install it now?"
            "\n\nRelease Notes:\nLine one\nLine two");
  EXPECT_EQ(box.buttons, MessageBox::Buttons::OkCancel);
}

}  // namespace
}  // namespace qs::update
