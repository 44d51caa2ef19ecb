#include "sdk/state.hpp"

#include "orv_sdk.h"
#include "qs/settings.hpp"
#include "utf8.hpp"
#include "sdk/errors.hpp"
#include "sdk/playback_clock.hpp"
#include "shell/app.hpp"
#include "shell/dirs.hpp"
#include "shell/fatal.hpp"

#include <system_error>
#include <utility>

namespace qs {

namespace {

std::string display(SdkError e) { return std::string(sdk_error_display(e)); }

}  // namespace

void SdkState::free_instance() {
  if (instance >= 0) orv_freeSDKInstance(std::exchange(instance, -1));
  context.reset();
}

std::filesystem::path sdk_log_path() {
  auto data = user_data_dir();
  if (!data) fatal("Log dir is None");
  auto dir = *data / std::string(settings::identifier) / "logs";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) fatal("Cannot create log dir");
  }
  // Only the user enters the folder of the log (the file itself is the
  // user's alone too), also one that an earlier version made open to all. A
  // folder that cannot be changed (not the user's) leaves that to the file.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  auto path = dir / "QuelvariStudio.log";
  const std::string& text = path.native();
  if (!orv::utf8::isValid(text)) fatal("Non UTF8 path");
  if (text.find('\0') != std::string::npos) fatal("Path containing internal 0 byte");
  return path;
}

extern "C" void on_connection_state(std::int32_t status, std::int32_t, std::uint32_t, void* user_data) {
  if (user_data == nullptr) return;
  static constexpr const char* names[] = {"Disconnected", "Connected", "Connecting", "Disconnecting", "Reconnecting"};
  if (status < -1 || status > 3) fatal("Invalid connection state code: " + std::to_string(status));
  static_cast<ConnectionContext*>(user_data)->app->emit("new_status", names[status + 1]);
}

Result<std::shared_ptr<SdkState>> create_sdk_state(App& app, const std::filesystem::path& log_path) {
  std::int32_t id = orv_createSDKInstance(log_path.c_str());
  if (auto e = sdk_error_from_code(id)) return unexpected(display(*e));
  auto state = std::make_shared<SdkState>();
  state->instance = id;
  const char* version = orv_getSDKVersion(id);
  state->version = version ? version : "";
  if (!orv::utf8::isValid(state->version)) fatal("SDK version is not UTF-8");
  state->context = std::make_unique<ConnectionContext>(ConnectionContext{&app});
  if (auto e = sdk_error_from_code(orv_setConnectionCallback(id, on_connection_state, state->context.get()))) {
    return unexpected(display(*e));  // the state's release frees the instance, then the context
  }
  return state;
}

Result<void> sdk_setup(App& app) {
  app.manage_new<PlaybackTask>();
  auto state = create_sdk_state(app, sdk_log_path());
  if (!state) return unexpected(state.error());
  if (app.try_state<SdkState>() != nullptr) return {};  // the new instance is freed as `state` goes
  app.manage<SdkState>(std::move(*state));
  return {};
}

}  // namespace qs
