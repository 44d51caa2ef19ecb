#include "link/bluetooth/socket_error.hpp"

#include <cstring>
#include <string_view>

namespace orv {

std::string socketErrorText(int code) {
  char buffer[256] = {};
  // GNU strerror_r returns its text (maybe a static one), never fails.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string_view message = text ? text : "";
  if (message.empty() || message.starts_with("Unknown error")) message = "Unknown";
  return "(" + std::to_string(code) + ") " + std::string(message);
}

}  // namespace orv
