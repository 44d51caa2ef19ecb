/*
 * Maps the SDK's negative result codes to SdkError variants and gives each variant its name for
 * answers and its display text. Both tables are looked up by position: rows by the variant's enum
 * value, and by_code by the code plus 13.
 */
#include "sdk/errors.hpp"

#include "shell/fatal.hpp"

#include <array>
#include <string>

namespace qs {

namespace {
struct Row {
  std::string_view name;
  std::string_view display;
};
// Row order follows the enum's declaration order, with Other last, not the code order.
constexpr std::array<Row, 13> rows{{
    {"InvalidParam", "Invalid parameters"},
    {"NotConnected", "Device not connected"},
    {"OutputNotSupported", "Output type not supported"},
    {"InvalidJson", "JSON is not valid"},
    {"DeviceNotReachable", "Device is not reachable"},
    {"PendingCommand", "Command is pending"},
    {"NoMoreSlot", "No more slot are availables"},
    {"NoInstance", "There is no SDK instance available"},
    {"InvalidMessage", "Message is not valid"},
    {"AlreadyRunning", "Already running"},
    {"AlreadyConnected", "Device already connected"},
    {"IntializationInterrupted", "Device intialization stopped"},
    {"Other", "Internal error"},
}};

// Indexed by code + 13: the variants of -13 up to -1, then success.
constexpr std::array<std::optional<SdkError>, 14> by_code{
    SdkError::IntializationInterrupted, SdkError::AlreadyConnected, SdkError::AlreadyRunning,
    SdkError::InvalidMessage,           SdkError::NoInstance,       SdkError::NoMoreSlot,
    SdkError::PendingCommand,           SdkError::DeviceNotReachable, SdkError::InvalidJson,
    SdkError::OutputNotSupported,       SdkError::NotConnected,     SdkError::InvalidParam,
    SdkError::Other,                    std::nullopt,
};
}  // namespace

std::string_view sdk_error_name(SdkError error) { return rows[static_cast<std::size_t>(error)].name; }
std::string_view sdk_error_display(SdkError error) { return rows[static_cast<std::size_t>(error)].display; }

std::optional<SdkError> sdk_error_from_code(std::int32_t code) {
  if (code >= 0) return std::nullopt;
  // The range is checked before indexing, so codes -13 to -1 land on indexes 0 to 12.
  if (code < -13) fatal("Error code not defined: " + std::to_string(code));
  // Traced: -3 gives index 10, NotConnected; -13 gives 0, IntializationInterrupted; -1 gives 12,
  // Other.
  return by_code[static_cast<std::size_t>(code + 13)];
}

}  // namespace qs
