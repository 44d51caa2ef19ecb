/*
 * Performs plain HTTP for the tests. browse() follows 3xx Location headers across hosts with a new
 * client per hop, and wait_listening() polls a port until anything answers.
 * wait_redirect_listening() takes the login server's port out of an authorization address and
 * waits on it.
 */
#include "browser.hpp"

#include <httplib.h>

#include <chrono>
#include <regex>
#include <thread>

namespace qs::test {

Page browse(const std::string& url, int max_redirects) {
  Page page{0, {}, url};
  // Group 1 is scheme, host and port; group 2 is the path with its query. A URL that does not
  // match is returned as it stands.
  static const std::regex address(R"(^(https?://[^/]+)(/.*)?$)");
  for (int hop = 0; hop <= max_redirects; ++hop) {
    std::smatch m;
    if (!std::regex_match(page.url, m, address)) return page;
    httplib::Client client(m[1].str());
    auto res = client.Get(m[2].matched ? m[2].str() : "/");
    // A transport failure gives status 0 and no body, but keeps the address that was tried.
    if (!res) return Page{0, {}, page.url};
    page.status = res->status;
    page.body = res->body;
    // Only a 3xx with a Location header goes on. With max_redirects 5 there are at most 6
    // requests, and a sixth redirect is returned as it is, its url set to the Location never
    // loaded.
    if (res->status < 300 || res->status >= 400 || !res->has_header("Location")) return page;
    page.url = res->get_header_value("Location");
  }
  return page;
}

bool wait_listening(int port) {
  for (int i = 0; i < 500; ++i) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 100000);
    // Any HTTP answer counts, whatever its status. With a 100 ms connect timeout and 10 ms pauses
    // over 500 tries, it gives up after a few seconds.
    if (client.Get("/__ping")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace qs::test

namespace qs::test {

bool wait_redirect_listening(const std::string& authorization_url) {
  // Matches redirect_uri percent-encoded as authorization_page builds it. An address without it
  // returns false without waiting.
  static const std::regex port(R"(redirect_uri=http%3A%2F%2F127.0.0.1%3A(\d+)%2Flogin)");
  std::smatch m;
  if (!std::regex_search(authorization_url, m, port)) return false;
  return wait_listening(std::stoi(m[1].str()));
}

}  // namespace qs::test
