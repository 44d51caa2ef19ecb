/*
 * Implements the keyring TokenStore with libsecret: each item is found by a single "account"
 * attribute under one schema named from the program identifier, and load, save and erase run
 * synchronously. Each operation first checks that a session bus is known and otherwise does
 * nothing, answering nothing or false. A libsecret error is freed at once and shows only as a
 * missing result or false.
 */
#include "authentication/token_store.hpp"

#include "qs/settings.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>

namespace qs {

namespace {

const SecretSchema* token_schema() {
  // Both are static because the schema keeps a pointer into name, which must live as long as the
  // schema does.
  static const std::string name = std::string(settings::identifier) + ".SignIn";
  static const SecretSchema schema = {
      name.c_str(),
      SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &schema;
}

// A session bus is there when its address is given or the user's runtime
// folder holds its socket; otherwise GLib would try to start one itself.
bool session_bus_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // The error_code overload makes an unreadable runtime folder count as no bus instead of
  // throwing.
  return runtime != nullptr && *runtime != '\0' &&
         std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

class KeyringStore : public TokenStore {
 public:
  explicit KeyringStore(std::string account) : account_(std::move(account)) {}

  std::optional<std::string> load() override {
    if (!session_bus_known()) return std::nullopt;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, "account", account_.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    // A missing item and a failed lookup both come back as nothing.
    if (secret == nullptr) return std::nullopt;
    std::string text(secret);
    secret_password_free(secret);
    return text;
  }

  bool save(std::string_view text) override {
    if (!session_bus_known()) return false;
    const std::string secret(text);
    // For the default account the label is the product name and " sign-in"; for "session" it is
    // the product name and " session".
    const std::string label = std::string(settings::product_name) + (account_ == "google" ? " sign-in" : " " + account_);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "account", account_.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    return stored != FALSE;
  }

  void erase() override {
    if (!session_bus_known()) return;
    GError* error = nullptr;
    secret_password_clear_sync(token_schema(), nullptr, &error, "account", account_.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
  }

 private:
  std::string account_;
};

}  // namespace

std::shared_ptr<TokenStore> make_keyring_store(std::string account) {
  return std::make_shared<KeyringStore>(std::move(account));
}

}  // namespace qs
