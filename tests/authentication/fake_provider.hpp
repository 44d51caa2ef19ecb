// A stand-in for the identity provider on 127.0.0.1: its authorization page
// redirects at once with a code, and its token endpoint trades codes (checking
// the PKCE verifier) and refresh tokens. Answers can be scripted per request.
#pragma once

#include "shell/json.hpp"

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string query;          // the raw query string
  std::string content_type;
  std::multimap<std::string, std::string> params;  // the query, or the form body
  std::vector<std::string> names;                  // field names in their order
};

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  int delay_ms = 0;  // the endpoint waits this long before it answers
};

class FakeProvider {
 public:
  FakeProvider();
  ~FakeProvider();

  std::string origin() const;  // http://127.0.0.1:PORT
  std::string authorization_endpoint() const { return origin() + "/o/oauth2/v2/auth"; }
  std::string token_endpoint() const { return origin() + "/token"; }

  // The token endpoint's next answers, in order; afterwards it answers as a
  // provider would.
  void script_token_answer(ScriptedAnswer answer);
  // The authorization page's next redirect carries this state instead of the
  // one it was given (nothing: no state at all).
  void script_redirect_state(std::optional<std::string> state);
  // The authorization page's next redirect carries an error and no code.
  void script_denial();

  std::vector<SeenRequest> token_requests() const;
  std::vector<SeenRequest> authorization_requests() const;

  // What the provider hands out for a code exchange and a refresh.
  static constexpr const char* access_token = "ya29.fake-access";
  static constexpr const char* refreshed_access_token = "ya29.fake-refreshed";
  static constexpr const char* refresh_token = "1//fake-refresh";
  static constexpr std::int64_t expires_in = 3599;

 private:
  void authorize(const httplib::Request& req, httplib::Response& res);
  void token(const httplib::Request& req, httplib::Response& res);
  void answer_token(const SeenRequest& seen, httplib::Response& res);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;  // guards the fields below
  std::deque<ScriptedAnswer> token_script_;
  std::deque<std::optional<std::string>> state_script_;
  bool deny_next_ = false;
  std::map<std::string, std::string> challenges_;  // code -> PKCE challenge
  int next_code_ = 0;
  std::vector<SeenRequest> token_requests_;
  std::vector<SeenRequest> authorization_requests_;
};

// SHA-256 of the text, base64url without padding (the PKCE S256 transform).
std::string s256(const std::string& text);

}  // namespace qs::test
