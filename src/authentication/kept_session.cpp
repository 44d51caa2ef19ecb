/*
 * Keeps the session records as one JSON object text in SessionState's store. Each read or change
 * loads the whole object, and each change writes it back, all under the state's mutex. Without a
 * SessionState, reads answer null and writes answer false.
 */
#include "authentication/kept_session.hpp"

#include "shell/app.hpp"

namespace qs {

namespace {

// A missing or unparsable text, or one that is not an object, reads as an empty object.
Json read_records(TokenStore& store) {
  auto text = store.load();
  if (!text) return Json::object();
  Json records = Json::parse(*text, nullptr, false);
  return records.is_object() ? records : Json::object();
}

}  // namespace

Json session_record(App& app, const std::string& key) {
  auto* state = app.try_state<SessionState>();
  if (state == nullptr) return nullptr;
  std::lock_guard lock(state->mutex);
  Json records = read_records(*state->store);
  auto it = records.find(key);
  return it == records.end() ? Json(nullptr) : *it;
}

bool keep_session_record(App& app, const std::string& key, const Json& value) {
  auto* state = app.try_state<SessionState>();
  if (state == nullptr) return false;
  std::lock_guard lock(state->mutex);
  Json records = read_records(*state->store);
  if (value.is_null()) records.erase(key);
  else records[key] = value;
  // When the last key goes, the store entry is erased rather than saved as an empty object, and
  // that counts as kept.
  if (records.empty()) {
    state->store->erase();
    return true;
  }
  return state->store->save(records.dump());
}

void forget_session(App& app) {
  auto* state = app.try_state<SessionState>();
  if (state == nullptr) return;
  std::lock_guard lock(state->mutex);
  state->store->erase();
}

}  // namespace qs
