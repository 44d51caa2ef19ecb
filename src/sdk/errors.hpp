// The back end's errors of the haptic SDK: one variant per SDK result code,
// answered to the interface by name.
#pragma once

#include "shell/command.hpp"
#include "shell/json.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qs {

enum class SdkError {
  InvalidParam,              // -2
  NotConnected,              // -3
  OutputNotSupported,        // -4
  InvalidJson,               // -5
  DeviceNotReachable,        // -6
  PendingCommand,            // -7
  NoMoreSlot,                // -8
  NoInstance,                // -9
  InvalidMessage,            // -10
  AlreadyRunning,            // -11
  AlreadyConnected,          // -12
  IntializationInterrupted,  // -13
  Other,                     // -1
};

std::string_view sdk_error_name(SdkError error);
std::string_view sdk_error_display(SdkError error);
inline Json to_value(SdkError error) { return std::string(sdk_error_name(error)); }
// A command's failure answer: the variant's name.
inline Answer sdk_failure(SdkError error) { return fail(to_value(error)); }

// 0 and above: success (nothing). -1 to -13: the variant. Below -13 the
// program stops with "Error code not defined: " and the code.
std::optional<SdkError> sdk_error_from_code(std::int32_t code);

}  // namespace qs
