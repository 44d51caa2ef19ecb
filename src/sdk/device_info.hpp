// The record by which the interface and the back end speak of a vest.
#pragma once

#include "shell/json.hpp"
#include "shell/value.hpp"

#include <cstdint>
#include <string>

namespace qs {

enum class OutputType { AutoDetect = 0, Bluetooth = 1, Usb = 2, Wifi = 3 };
enum class DeviceType { Unknown = 0, Vest = 1 };

// The SDK's device type code of a vest.
inline constexpr std::uint32_t vest_type_code = 0x01100101;

struct DeviceInfo {
  OutputType outputType = OutputType::AutoDetect;
  std::uint32_t serialNumber = 0;
  DeviceType deviceType = DeviceType::Unknown;
  std::string deviceVersion;

  bool operator==(const DeviceInfo&) const = default;
};

// A code outside 0..3 (negative ones included) is AutoDetect.
OutputType output_type_from_code(std::int32_t code);
DeviceType device_type_from_code(std::uint32_t code);
// A text of the SDK (null for none), with invalid UTF-8 replaced by U+FFFD.
std::string sdk_text(const char* text);

Json to_value(OutputType type);
Json to_value(DeviceType type);
Json to_value(const DeviceInfo& info);

// A variant is read from its name, or from an object with its name as the
// one key and null as the value.
template <>
struct ValueReader<OutputType> {
  static Result<OutputType> read(const Json& value);
};
template <>
struct ValueReader<DeviceType> {
  static Result<DeviceType> read(const Json& value);
};
// An object with all four keys (others ignored), or an array of the four
// values in field order.
template <>
struct ValueReader<DeviceInfo> {
  static Result<DeviceInfo> read(const Json& value);
};

}  // namespace qs
