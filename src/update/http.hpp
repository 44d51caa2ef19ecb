// GET requests of the update check, over libcurl: only addresses that
// allowed_address() accepts, redirects to https only, certificates checked,
// bounded in size and time, and abandoned as soon as a stop is requested.
#pragma once

#include "shell/json.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace qs::update {

struct Request {
  std::string url;
  std::string accept;  // the Accept header; none when empty
  std::size_t max_bytes = 0;
  // The whole transfer's limit; zero for none (a stalled transfer still
  // ends after `stall`).
  std::chrono::seconds timeout{0};
  std::chrono::seconds stall{30};
  bool loopback_http = false;  // see allowed_address()
};

struct Response {
  long status = 0;
  std::vector<std::uint8_t> body;
};

// Any answer of the server, whatever its status; an error when the address
// is refused, the transfer fails, is stopped or grows beyond max_bytes.
Result<Response> http_get(const Request& request, std::stop_token stop);

}  // namespace qs::update
