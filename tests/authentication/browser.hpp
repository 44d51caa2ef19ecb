// A browser for tests: loads an address and follows redirects across hosts.
#pragma once

#include <string>

namespace qs::test {

struct Page {
  int status = 0;  // 0: no answer
  std::string body;
  std::string url;  // the last address loaded
};

Page browse(const std::string& url, int max_redirects = 5);

// Waits (a few seconds at most) until something accepts connections there.
bool wait_listening(int port);

}  // namespace qs::test
