// The one SDK instance of the program, created by the plugin's setup and
// freed after the event loop.
#pragma once

#include "sdk/staging.hpp"
#include "shell/json.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qs {

class App;

// What the connection callback needs on the SDK's threads: the application,
// through which it emits to every window. It lives at one address for as
// long as the instance can call back, and is freed after the instance.
struct ConnectionContext {
  App* app;
};

struct SdkState {
  std::int32_t instance = -1;
  std::string version;  // copied at setup; the SDK's text may be overwritten later
  std::unique_ptr<ConnectionContext> context;
  // Patterns loaded ahead of their play; the instance's end frees them.
  StagedPatterns staged;

  SdkState() = default;
  SdkState(const SdkState&) = delete;
  SdkState& operator=(const SdkState&) = delete;
  // Frees the instance (its threads are joined, so no callback runs after
  // it), then the context. Once only; commands after it answer NoInstance.
  void free_instance();
  ~SdkState() { free_instance(); }
};

// The log file: the user data folder, the application identifier, "logs",
// then "QuelvariStudio.log". Creates the folders, the last one entered by
// the user alone (mode 0700, also when it was made open before); stops the
// program with the fixed texts when it cannot create them.
std::filesystem::path sdk_log_path();

// Creates the instance, reads its version and registers the callback; the
// error is the display text of the SdkError.
Result<std::shared_ptr<SdkState>> create_sdk_state(App& app, const std::filesystem::path& log_path);

// The setup step of the plugin: puts the state in place (an existing one
// stays, and the new instance is freed at once).
Result<void> sdk_setup(App& app);

// The connection callback: emits "new_status" with the state's name.
extern "C" void on_connection_state(std::int32_t status, std::int32_t error, std::uint32_t serial, void* user_data);

}  // namespace qs
