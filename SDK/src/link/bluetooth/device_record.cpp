/*
 * Helps with the inventory's device records: the candidate test, splitting a class-of-device
 * value, and turning address and name text into the forms the link uses. parseAddress supplies the
 * system connector's bytes. The other functions are plain text or bit operations and share no
 * state.
 */
#include "link/bluetooth/device_record.hpp"

#include <algorithm>
#include <cctype>

namespace orv {

bool isCandidate(const BluetoothDeviceRecord& record) {
  std::string lower = record.name;
  // Lowercasing byte by byte lets "ORVANTIS Vest" match. An unpaired device never matches,
  // whatever its name.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return record.authenticated && lower.find("orvantis") != std::string::npos;
}

std::array<std::int32_t, 3> classOfDeviceFields(std::uint32_t value) noexcept {
  // For example, 0x240404 gives 0x0404, 0x0400 and 0x120.
  return {static_cast<std::int32_t>(value & 0x1FFC), static_cast<std::int32_t>(value & 0x1F00),
          static_cast<std::int32_t>(value >> 13)};
}

std::string unwrapAddress(std::string_view text) {
  if (text.empty() || text.front() != '(') return std::string(text);
  std::string_view inner = text.substr(1);
  // Without a ')', find returns npos and at most 18 characters are kept. The closing parenthesis
  // is never required.
  inner = inner.substr(0, std::min(inner.find(')'), std::size_t{18}));
  return std::string(inner);
}

namespace {

int hexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::array<std::uint8_t, 6>> parseAddress(std::string_view text) {
  std::array<std::uint8_t, 6> bytes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != ':') return std::nullopt;
      ++at;
    }
    int value = 0;
    std::size_t digits = 0;
    // Each field takes one or two hex digits: "A:B:C:D:E:F" is accepted, while "AAA:..." fails
    // because the third 'A' is not ':'.
    while (at < text.size() && digits < 2 && hexDigit(text[at]) >= 0) {
      value = value * 16 + hexDigit(text[at++]);
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  // Trailing text, such as a seventh field, rejects the whole address.
  if (at != text.size()) return std::nullopt;
  return bytes;
}

// For example, a 250-byte name with a 3-byte character in bytes 247 to 249 has a continuation byte
// at 248, so the cut falls at 247.
std::string boundedName(std::string_view name) {
  if (name.size() <= kMaxNameBytes) return std::string(name);
  std::size_t end = kMaxNameBytes;
  // Step back over continuation bytes so the cut falls between characters.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

}  // namespace orv
