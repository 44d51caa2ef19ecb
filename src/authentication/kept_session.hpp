// The hosted sign-in client's session (e-mail sign-in), kept between runs: its
// records by key, as one JSON object in the session store (the keyring), so
// that the user is still signed in at the next start. The client reads and
// writes them through the session commands; without a keyring nothing is
// kept and the client's session lives in memory for the run.
#pragma once

#include "authentication/token_store.hpp"
#include "shell/json.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace qs {

class App;

struct SessionState {
  explicit SessionState(std::shared_ptr<TokenStore> kept) : store(std::move(kept)) {}
  std::mutex mutex;  // guards each read-change-write of the store's record
  std::shared_ptr<TokenStore> store;
};

// The record kept under `key`, or null. A kept text that is not the object
// this file writes is foreign: it reads as no record at all.
Json session_record(App& app, const std::string& key);

// Keeps `value` under `key` (null removes the key); false when nothing could
// be kept (no keyring).
bool keep_session_record(App& app, const std::string& key, const Json& value);

// Forgets every record.
void forget_session(App& app);

}  // namespace qs
