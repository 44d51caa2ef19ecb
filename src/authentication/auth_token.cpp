/*
 * Formats token expiries as RFC 2822 dates, builds tokens from the token endpoint's lifetimes, and
 * reads that endpoint's two JSON answers. make_token checks that now plus expires_in neither
 * overflows nor leaves the writable years. Every token it makes therefore has an expiry that
 * to_json can render. Both readers use member, which turns a missing field into an error text
 * naming it and leaves type checks to read_value.
 */
#include "authentication/auth_token.hpp"

#include <array>
#include <cstdio>

namespace qs {

namespace {

// Indexed by weekday::c_encoding, which counts Sunday as 0.
constexpr std::array<const char*, 7> weekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr std::int64_t earliest = -62167219200;
// Keeping the year to four digits means the %04d field and the 40-byte buffer always suffice.
constexpr std::int64_t latest = 253402300799;

// Reads one required member; `field` names it in the error text.
template <class T>
Result<T> member(const Json& object, const char* field) {
  auto it = object.find(field);
  if (it == object.end()) return unexpected(std::string("missing field `") + field + "`");
  return read_value<T>(*it);
}

}  // namespace

std::optional<std::string> write_rfc2822(UtcSeconds time) {
  const std::int64_t seconds = time.time_since_epoch().count();
  if (seconds < earliest || seconds > latest) return std::nullopt;
  using namespace std::chrono;
  // floor to days rounds toward the past, so a time before 1970 still gets a time of day counted
  // from 00:00:00. For example, -1 s gives 1969-12-31 and 23:59:59.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  const weekday wd{day};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02ld:%02ld:%02ld +0000", weekdays[wd.c_encoding()],
                static_cast<unsigned>(date.day()), months[static_cast<unsigned>(date.month()) - 1],
                static_cast<int>(date.year()), static_cast<long>(clock.hours().count()),
                static_cast<long>(clock.minutes().count()), static_cast<long>(clock.seconds().count()));
  return std::string(text);
}

Json to_json(const AuthToken& token) {
  return Json{{"accessToken", token.access_token},
              {"expire", write_rfc2822(token.expire).value_or("")},
              {"refreshToken", token.refresh_token}};
}

std::optional<AuthToken> make_token(std::string access_token, std::int64_t expires_in, std::string refresh_token,
                                    UtcSeconds now) {
  std::int64_t expire = 0;
  // A huge expires_in from the server would overflow the signed sum, so such an answer yields no
  // token. A negative value is accepted and gives an expiry in the past.
  if (__builtin_add_overflow(now.time_since_epoch().count(), expires_in, &expire)) return std::nullopt;
  const UtcSeconds at{std::chrono::seconds(expire)};
  if (!write_rfc2822(at)) return std::nullopt;
  return AuthToken{std::move(access_token), at, std::move(refresh_token)};
}

// Truncated toward the past to whole seconds, so it compares and formats like kept expiries.
UtcSeconds utc_now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

// Fields are checked in the order access_token, expires_in, refresh_token, and the first missing
// or mistyped one is the error. Other members are ignored.
Result<TokenResponse> ValueReader<TokenResponse>::read(const Json& value) {
  if (!value.is_object()) return unexpected(invalid_type(value, "struct TokenResponse"));
  auto access = member<std::string>(value, "access_token");
  if (!access) return unexpected(access.error());
  auto expires = member<std::int64_t>(value, "expires_in");
  if (!expires) return unexpected(expires.error());
  auto refresh = member<std::string>(value, "refresh_token");
  if (!refresh) return unexpected(refresh.error());
  return TokenResponse{std::move(*access), *expires, std::move(*refresh)};
}

// Like the code-exchange reader but without refresh_token; refresh_token_command reuses the
// refresh token it sent.
Result<AccessResponse> ValueReader<AccessResponse>::read(const Json& value) {
  if (!value.is_object()) return unexpected(invalid_type(value, "struct AccessResponse"));
  auto access = member<std::string>(value, "access_token");
  if (!access) return unexpected(access.error());
  auto expires = member<std::int64_t>(value, "expires_in");
  if (!expires) return unexpected(expires.error());
  return AccessResponse{std::move(*access), *expires};
}

}  // namespace qs
