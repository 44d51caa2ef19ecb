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

// Waits until the login server named by an authorization address's
// redirect_uri listens: it is started, not yet listening, when the window opens.
bool wait_redirect_listening(const std::string& authorization_url);

}  // namespace qs::test
