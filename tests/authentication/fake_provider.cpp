#include "fake_provider.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace qs::test {

namespace {

// Field names come from the raw text in order, so they show how the client encoded the fields:
// "a=1&b&" gives a and b, a part with no '=' is all name, and an empty text gives none.
SeenRequest seen(const httplib::Request& req) {
  SeenRequest s{req.method, req.path, {}, req.get_header_value("Content-Type"), {}, {}};
  auto q = req.target.find('?');
  if (q != std::string::npos) s.query = req.target.substr(q + 1);
  std::string fields = req.method == "POST" ? req.body : s.query;
  // Names in order, from the raw text; values decoded by httplib.
  std::size_t start = 0;
  while (start < fields.size()) {
    auto end = fields.find('&', start);
    if (end == std::string::npos) end = fields.size();
    auto part = fields.substr(start, end - start);
    s.names.push_back(part.substr(0, part.find('=')));
    start = end + 1;
  }
  if (req.method == "POST") {
    httplib::Params params;
    // Parses the form body here, so for a post the params hold the body's fields and not the
    // query's.
    httplib::detail::parse_query_text(req.body, params);
    for (auto& [k, v] : params) s.params.emplace(k, v);
  } else {
    for (auto& [k, v] : req.params) s.params.emplace(k, v);
  }
  return s;
}

// A missing field reads as the empty text, so an authorization request without state still gets a
// redirect with an empty state.
std::string param(const SeenRequest& s, const std::string& name) {
  auto it = s.params.find(name);
  return it == s.params.end() ? std::string() : it->second;
}

void json_answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

// The 32 digest bytes encode to 44 base64 characters ending in one '='; mapping + and / to - and _
// and stripping the padding leaves 43.
std::string s256(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, sizeof digest);
  std::string out(reinterpret_cast<char*>(b64), n);
  for (auto& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

FakeProvider::FakeProvider() {
  server_.Get("/o/oauth2/v2/auth", [this](const httplib::Request& q, httplib::Response& r) { authorize(q, r); });
  server_.Post("/token", [this](const httplib::Request& q, httplib::Response& r) { token(q, r); });
  // Binding before the thread starts makes port_ known at once, and the loop below waits until the
  // server runs, so a request made right after construction finds it listening.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeProvider::~FakeProvider() {
  // Stopping first makes listen_after_bind return; without it the join would wait forever.
  server_.stop();
  thread_.join();
}

std::string FakeProvider::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeProvider::script_token_answer(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  token_script_.push_back(std::move(answer));
}

void FakeProvider::script_redirect_state(std::optional<std::string> state) {
  std::lock_guard lock(mutex_);
  state_script_.push_back(std::move(state));
}

void FakeProvider::script_denial() {
  std::lock_guard lock(mutex_);
  deny_next_ = true;
}

std::vector<SeenRequest> FakeProvider::token_requests() const {
  std::lock_guard lock(mutex_);
  return token_requests_;
}

std::vector<SeenRequest> FakeProvider::authorization_requests() const {
  std::lock_guard lock(mutex_);
  return authorization_requests_;
}

void FakeProvider::authorize(const httplib::Request& req, httplib::Response& res) {
  SeenRequest s = seen(req);
  std::string location = param(s, "redirect_uri");
  std::optional<std::string> state = param(s, "state");
  {
    std::lock_guard lock(mutex_);
    authorization_requests_.push_back(s);
    // A scripted state replaces the one given, and nullopt sends the redirect with no state at
    // all.
    if (!state_script_.empty()) {
      state = state_script_.front();
      state_script_.pop_front();
    }
    // A denial holds for one redirect only and hands out no code.
    if (deny_next_) {
      deny_next_ = false;
      location += "?error=access_denied";
    } else {
      // Codes are numbered per provider, 4/fake-code-1 and then 4/fake-code-2, and each keeps the
      // challenge it was asked with.
      const std::string code = "4/fake-code-" + std::to_string(++next_code_);
      challenges_[code] = param(s, "code_challenge");
      location += "?code=" + code;
    }
  }
  if (state) location += "&state=" + httplib::detail::encode_query_param(*state);
  res.set_redirect(location);
}

void FakeProvider::token(const httplib::Request& req, httplib::Response& res) {
  SeenRequest s = seen(req);
  std::optional<ScriptedAnswer> scripted;
  {
    std::lock_guard lock(mutex_);
    token_requests_.push_back(s);
    if (!token_script_.empty()) {
      // Scripted answers are used first in, first out, one per request; the delay is slept after
      // the lock is released, so a slow answer holds up no other handler.
      scripted = token_script_.front();
      token_script_.pop_front();
    }
  }
  if (scripted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(scripted->delay_ms));
    res.status = scripted->status;
    res.set_content(scripted->body, scripted->content_type.c_str());
    return;
  }
  answer_token(s, res);
}

void FakeProvider::answer_token(const SeenRequest& s, httplib::Response& res) {
  const Json invalid_grant{{"error", "invalid_grant"}, {"error_description", "Bad Request"}};
  const std::string grant = param(s, "grant_type");
  if (grant == "refresh_token") {
    // Only the provider's own refresh token is accepted, and a refresh answer carries no
    // refresh_token field.
    if (param(s, "refresh_token") != refresh_token) return json_answer(res, 400, invalid_grant);
    return json_answer(res, 200, {{"access_token", refreshed_access_token}, {"expires_in", expires_in},
                                  {"scope", "email"}, {"token_type", "Bearer"}});
  }
  if (grant != "authorization_code") return json_answer(res, 400, {{"error", "unsupported_grant_type"}});
  std::string challenge;
  {
    std::lock_guard lock(mutex_);
    // The code is erased as soon as it is found, before the verifier is checked, so even an
    // exchange with a wrong verifier uses it up.
    auto it = challenges_.find(param(s, "code"));
    if (it == challenges_.end()) return json_answer(res, 400, invalid_grant);
    challenge = it->second;
    challenges_.erase(it);  // a code is good once
  }
  if (s256(param(s, "code_verifier")) != challenge) return json_answer(res, 400, invalid_grant);
  json_answer(res, 200, {{"access_token", access_token}, {"expires_in", expires_in},
                         {"refresh_token", refresh_token}, {"scope", "email"}, {"token_type", "Bearer"}});
}

}  // namespace qs::test
