// The addresses the update check may reach: the service's endpoint, built
// from its stored form, and the rule every request follows.
#pragma once

#include <string>
#include <string_view>

namespace qs::update {

// The endpoint's path as it is stored, with its placeholders' braces
// percent-encoded.
inline constexpr std::string_view endpoint_path =
    "/studio/get_version/%7B%7Barch%7D%7D/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D";

// The origin followed by the path, with the architecture, the target system
// and the running version in place of the three placeholders.
std::string endpoint_address(std::string_view origin, std::string_view arch, std::string_view target,
                             std::string_view current_version);

// Only https is reached. Plain http is allowed to a loopback host alone
// (127.0.0.0/8, ::1, localhost), and only when `loopback_http` is set: the
// tests' local service.
bool allowed_address(const std::string& url, bool loopback_http);

}  // namespace qs::update
