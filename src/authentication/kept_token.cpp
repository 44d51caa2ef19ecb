/*
 * Keeps the sign-in token in two places: the in-memory TokenState, which the sign-in wait polls,
 * and the TokenStore, when there is one. kept_token reads only the store. forget_token clears both
 * places.
 */
#include "authentication/kept_token.hpp"

#include "authentication/states.hpp"
#include "authentication/token_store.hpp"
#include "shell/app.hpp"

namespace qs {

namespace {

// A kept text is ours, but the keyring is shared: take only what has the
// token's three texts.
Json read_kept(const std::string& text) {
  Json token = Json::parse(text, nullptr, false);
  if (!token.is_object()) return nullptr;
  for (const char* key : {"accessToken", "expire", "refreshToken"}) {
    auto it = token.find(key);
    if (it == token.end() || !it->is_string()) return nullptr;
  }
  // Only the three members are copied out, so other members of a kept text never reach the
  // interface.
  return Json{{"accessToken", token["accessToken"]},
              {"expire", token["expire"]},
              {"refreshToken", token["refreshToken"]}};
}

}  // namespace

void keep_token(App& app, const AuthToken& token) {
  auto& state = app.manage_new<TokenState>();
  {
    std::lock_guard lock(state.mutex);
    state.token = token;
  }
  if (auto* store = app.try_state<TokenStore>()) store->save(to_json(token).dump());
}

Json kept_token(App& app) {
  auto* store = app.try_state<TokenStore>();
  if (store == nullptr) return nullptr;
  auto text = store->load();
  return text ? read_kept(*text) : Json(nullptr);
}

void forget_token(App& app) {
  if (auto* state = app.try_state<TokenState>()) {
    std::lock_guard lock(state->mutex);
    state->token.reset();
  }
  if (auto* store = app.try_state<TokenStore>()) store->erase();
}

void forget_refused_refresh_token(App& app, const std::string& refresh_token) {
  Json kept = kept_token(app);
  // The store is erased only while it still holds the refused refresh token, so a different token
  // kept since then survives.
  if (kept.is_object() && kept["refreshToken"] == refresh_token) {
    if (auto* store = app.try_state<TokenStore>()) store->erase();
  }
}

}  // namespace qs
