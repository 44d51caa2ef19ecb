#include "sdk/devices.hpp"

#include "orv_sdk.h"
#include "qs/settings.hpp"
#include "sdk/device_info.hpp"
#include "sdk/errors.hpp"
#include "sdk/state.hpp"
#include "shell/app.hpp"
#include "shell/fatal.hpp"

#include <mutex>
#include <thread>

namespace qs {

namespace {

// Between two looks at a status that is still changing.
constexpr auto poll_interval = std::chrono::milliseconds(1);

// The SDK hands the connected vest's version back in one process-wide
// string: its reads are copied under this lock, with the serial number and
// type that belong with it.
std::mutex device_text_mutex;

// A scan's list lives until the next scan starts: no scan starts while
// another task copies the list.
std::mutex scan_list_mutex;

// The answer of a command whose wait the run time ended (the program is
// closing): nobody reads it.
Answer cancelled(const Call& call) { return fail("command " + call.command() + " was cancelled"); }

// Polls `status` until `busy` says it has settled, or the run time stops.
template <class Busy>
std::int32_t wait_for_status(std::stop_token stop, std::int32_t (*status)(std::int32_t), std::int32_t instance,
                             Busy busy) {
  std::int32_t s = status(instance);
  while (busy(s) && !stop.stop_requested()) {
    std::this_thread::sleep_for(poll_interval);
    s = status(instance);
  }
  return s;
}

Answer connect_device(const Call& call, std::int32_t instance, OutputType output, std::uint32_t serial) {
  if (auto e = sdk_error_from_code(orv_connectDevice(instance, static_cast<std::int32_t>(output), serial)))
    return sdk_failure(*e);
  auto status = wait_for_status(call.stop_token(), orv_connectionStatus, instance,
                                [](std::int32_t s) { return s >= 1 && s <= 3; });
  if (call.stop_token().stop_requested()) return cancelled(call);
  if (status == -1) return sdk_failure(SdkError::NotConnected);
  if (status != 0) fatal("Invalid connection state code: " + std::to_string(status));
  DeviceInfo info;
  info.outputType = output;
  {
    std::lock_guard lock(device_text_mutex);
    info.serialNumber = orv_getOrvantisSerialNumber(instance);
    info.deviceType = device_type_from_code(static_cast<std::uint32_t>(orv_getOrvantisType(instance)));
    info.deviceVersion = sdk_text(orv_getOrvantisVersion(instance));
  }
  return ok(to_value(info));
}

}  // namespace

bool vest_connected(std::int32_t instance) { return orv_connectionStatus(instance) == 0; }

Answer scan_devices(Call& call) {
  auto& sdk = call.state<SdkState>("sdk");
  {
    std::lock_guard lock(scan_list_mutex);
    if (auto e = sdk_error_from_code(orv_scanDevices(sdk.instance, static_cast<std::int32_t>(OutputType::AutoDetect))))
      return sdk_failure(*e);
  }
  auto status = wait_for_status(call.stop_token(), orv_scanStatus, sdk.instance, [](std::int32_t s) { return s >= 1; });
  if (call.stop_token().stop_requested()) return cancelled(call);
  if (auto e = sdk_error_from_code(status)) return sdk_failure(*e);
  std::lock_guard lock(scan_list_mutex);
  Json list = Json::array();
  for (const orv_device_info_t* node = orv_getFirstScannedDevice(sdk.instance); node != nullptr; node = node->next) {
    DeviceInfo info{output_type_from_code(node->outputType), node->serialNumber,
                    device_type_from_code(static_cast<std::uint32_t>(node->deviceType)),
                    sdk_text(node->deviceVersion)};
    list.push_back(to_value(info));
  }
  return ok(std::move(list));
}

Answer connect_to_device(Call& call) {
  auto device = call.optional_arg<DeviceInfo>("device");
  auto& sdk = call.state<SdkState>("sdk");
  if (!device) return connect_device(call, sdk.instance, OutputType::AutoDetect, 0);
  return connect_device(call, sdk.instance, device->outputType, device->serialNumber);
}

Answer disconnect_device(Call& call) {
  auto& sdk = call.state<SdkState>("sdk");
  if (auto e = sdk_error_from_code(orv_disconnectDevice(sdk.instance))) return sdk_failure(*e);
  return ok();
}

Answer get_orv_version(Call& call) {
  auto& sdk = call.state<SdkState>("sdk");
  std::string text = "Quelvari Studio: v" + std::string(settings::version) + "\nOrvantis Sdk: v" + sdk.version + "\n";
  call.app().host().message_box(
      {"Quelvari Studio", text, MessageBox::Icon::Info, MessageBox::Buttons::Ok, call.window()});
  return ok();
}

}  // namespace qs
