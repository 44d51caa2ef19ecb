#pragma once
// One Bluetooth device the system knows, as the inventory lists it, and the
// test that makes it a candidate vest.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct BluetoothDeviceRecord {
  std::string address;  // "AA:BB:CC:DD:EE:FF"
  std::string name;     // at most kMaxNameBytes bytes
  std::int64_t lastSeen = 0;  // seconds since the epoch; 0 when unknown
  std::int64_t lastUsed = 0;  // seconds since the epoch; 0 when unknown
  bool connected = false;
  bool remembered = false;
  bool authenticated = false;  // paired
  // Class of device: (value & 0x1FFC), (value & 0x1F00), value >> 13. Carried, not used.
  std::array<std::int32_t, 3> classOfDevice{};
};

constexpr std::size_t kMaxNameBytes = 248;

// A vest the link may talk to: a paired device whose name holds "orvantis" in any case.
bool isCandidate(const BluetoothDeviceRecord& record);

// The three class-of-device values of a raw class.
std::array<std::int32_t, 3> classOfDeviceFields(std::uint32_t value) noexcept;

// The address text inside parentheses when the text is "(...)", else the text.
std::string unwrapAddress(std::string_view text);

// The six bytes of "AA:BB:CC:DD:EE:FF" (one or two hex digits each), most
// significant first; nothing when the text is not such an address.
std::optional<std::array<std::uint8_t, 6>> parseAddress(std::string_view text);

// A name cut to kMaxNameBytes bytes without splitting a UTF-8 sequence.
std::string boundedName(std::string_view name);

}  // namespace orv
