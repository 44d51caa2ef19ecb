// The sign-in token as the interface receives it, and the token endpoint's
// two answers.
#pragma once

#include "shell/json.hpp"
#include "shell/value.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qs {

using UtcSeconds = std::chrono::sys_seconds;

struct AuthToken {
  std::string access_token;
  UtcSeconds expire;
  std::string refresh_token;

  bool operator==(const AuthToken&) const = default;
};

// "Tue, 09 May 2023 07:05:03 +0000"; nothing outside the years 0 to 9999.
std::optional<std::string> write_rfc2822(UtcSeconds time);

// {"accessToken", "expire", "refreshToken"}; the expiry must be writable
// (make_token only makes such tokens).
Json to_json(const AuthToken& token);

// A token that expires `expires_in` seconds after `now`, or nothing when that
// moment cannot be written as a date.
std::optional<AuthToken> make_token(std::string access_token, std::int64_t expires_in, std::string refresh_token,
                                    UtcSeconds now);

UtcSeconds utc_now();

// The token endpoint's answer to a code exchange.
struct TokenResponse {
  std::string access_token;
  std::int64_t expires_in = 0;
  std::string refresh_token;
};

// The token endpoint's answer to a refresh.
struct AccessResponse {
  std::string access_token;
  std::int64_t expires_in = 0;
};

template <>
struct ValueReader<TokenResponse> {
  static Result<TokenResponse> read(const Json& value);
};

template <>
struct ValueReader<AccessResponse> {
  static Result<AccessResponse> read(const Json& value);
};

}  // namespace qs
