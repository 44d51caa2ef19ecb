// The token record's date text, the expiry arithmetic, the token endpoint's
// answer readers and the form encoding.
#include "authentication/auth_token.hpp"
#include "authentication/form.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qs {
namespace {

using std::chrono::seconds;

UtcSeconds at(std::int64_t s) { return UtcSeconds{seconds(s)}; }

TEST(AuthToken, WritesExpiryAsRfc2822InUtc) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // The cases span the epoch, a leap day, a negative second, the first second of year 0 and the
  // last of year 9999. Every text is 31 characters long.
  const Case cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 +0000"},
      {1683615903, "Tue, 09 May 2023 07:05:03 +0000"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 +0000"},
      {-1, "Wed, 31 Dec 1969 23:59:59 +0000"},
      {-62167219200, "Sat, 01 Jan 0000 00:00:00 +0000"},
      {253402300799, "Fri, 31 Dec 9999 23:59:59 +0000"},
  };
  for (const auto& c : cases) {
    auto text = write_rfc2822(at(c.seconds));
    ASSERT_TRUE(text) << c.seconds;
    EXPECT_EQ(*text, c.text);
    EXPECT_EQ(text->size(), 31u);
  }
}

TEST(AuthToken, HasNoTextForYearsOutsideZeroTo9999) {
  // -62167219201 is one second before year 0 begins, and 253402300800 is the first second of year
  // 10000.
  EXPECT_FALSE(write_rfc2822(at(-62167219201)));
  EXPECT_FALSE(write_rfc2822(at(253402300800)));
}

TEST(AuthToken, SerialisesItsThreeKeysInOrder) {
  AuthToken token{"access", at(1683615903), "refresh"};
  EXPECT_EQ(to_json(token).dump(),
            R"({"accessToken":"access","expire":"Tue, 09 May 2023 07:05:03 +0000","refreshToken":"refresh"})");
}

TEST(AuthToken, ExpiresTheGivenSecondsAfterNow) {
  const auto now = at(1683615903);
  // expire is now plus the lifetime: 1683615903 + 3599 = 1683619502, and -60 gives 1683615843.
  EXPECT_EQ(make_token("a", 0, "r", now)->expire, now);
  EXPECT_EQ(make_token("a", -60, "r", now)->expire, at(1683615843));
  EXPECT_EQ(make_token("a", 3599, "r", now)->expire, at(1683619502));
}

TEST(AuthToken, RefusesAnExpiryThatCannotBeWritten) {
  const auto now = at(1683615903);
  // Lifetimes at the int64 limits give no token, and so does one second past 253402300799. The
  // lifetime that lands exactly on that last second still does.
  EXPECT_FALSE(make_token("a", std::numeric_limits<std::int64_t>::max(), "r", now));
  EXPECT_FALSE(make_token("a", std::numeric_limits<std::int64_t>::min(), "r", now));
  EXPECT_FALSE(make_token("a", 253402300800 - 1683615903, "r", now));
  EXPECT_TRUE(make_token("a", 253402300799 - 1683615903, "r", now));
}

TEST(TokenAnswers, ReadTheRequiredMembersAndIgnoreOthers) {
  // TokenResponse needs access_token, expires_in and refresh_token, while AccessResponse needs
  // only the first two. A negative expires_in is read as it stands.
  auto full = read_value<TokenResponse>(Json::parse(
      R"({"access_token":"a","expires_in":3599,"refresh_token":"r","scope":"email","token_type":"Bearer"})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->access_token, "a");
  EXPECT_EQ(full->expires_in, 3599);
  EXPECT_EQ(full->refresh_token, "r");

  auto access = read_value<AccessResponse>(Json::parse(R"({"access_token":"a","expires_in":-5})"));
  ASSERT_TRUE(access) << access.error();
  EXPECT_EQ(access->expires_in, -5);
}

TEST(TokenAnswers, RefuseWhatIsNotTheirRecord) {
  struct Case {
    const char* json;
    const char* error;
  };
  // A number beyond int64 such as 18446744073709551615 is an invalid value, while a string,
  // fraction or null is an invalid type.
  const Case token_cases[] = {
      {R"({"error":"invalid_grant"})", "missing field `access_token`"},
      {R"({"access_token":"a","expires_in":1})", "missing field `refresh_token`"},
      {R"({"access_token":"a","expires_in":"1","refresh_token":"r"})", "invalid type: string \"1\", expected i64"},
      {R"({"access_token":"a","expires_in":1.5,"refresh_token":"r"})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"access_token":"a","expires_in":18446744073709551615,"refresh_token":"r"})",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"access_token":null,"expires_in":1,"refresh_token":"r"})", "invalid type: null, expected a string"},
      {R"(["a",1,"r"])", "invalid type: sequence, expected struct TokenResponse"},
  };
  for (const auto& c : token_cases) {
    auto r = read_value<TokenResponse>(Json::parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
  auto access = read_value<AccessResponse>(Json::parse(R"("text")"));
  ASSERT_FALSE(access);
  EXPECT_EQ(access.error(), "invalid type: string \"text\", expected struct AccessResponse");
}

TEST(Form, EncodesEverythingButUnreservedBytes) {
  // Only letters, digits and - . _ ~ stay as they are. Every other byte, including a space and
  // each byte of a UTF-8 character, becomes % and two upper-case hex digits, and an empty value
  // leaves just the key and =.
  EXPECT_EQ(form_encode({{"a", "x y"}, {"b&c", "1=2+3/4"}, {"d", "-._~Az09"}, {"e", ""}, {"f", "\xC3\xA9"}}),
            "a=x%20y&b%26c=1%3D2%2B3%2F4&d=-._~Az09&e=&f=%C3%A9");
}

TEST(Form, AppendsFieldsToAnAddressQuery) {
  EXPECT_EQ(with_query("https://accounts.example.com/o/oauth2/v2/auth", {{"a", "1"}, {"b", "x y"}}),
            "https://accounts.example.com/o/oauth2/v2/auth?a=1&b=x%20y");
  // An existing query gets the new fields after &. No fields leave the address unchanged, and a
  // value that is itself an address is fully encoded.
  EXPECT_EQ(with_query("http://127.0.0.1:8080/auth?hl=en", {{"a", "1"}}), "http://127.0.0.1:8080/auth?hl=en&a=1");
  EXPECT_EQ(with_query("https://oauth2.example.com/token", {}), "https://oauth2.example.com/token");
  EXPECT_EQ(with_query("http://localhost:1/a", {{"u", "http://localhost:2/login"}}),
            "http://localhost:1/a?u=http%3A%2F%2Flocalhost%3A2%2Flogin");
}

TEST(Form, RefusesAddressesThatAreNotHttp) {
  for (const char* address : {"", "not an address", "/token", "ftp://example.com/token", "https://exa mple.com/",
                              "https://example.com/auth#top"})
    EXPECT_FALSE(with_query(address, {{"a", "1"}})) << address;
}

}  // namespace
}  // namespace qs
