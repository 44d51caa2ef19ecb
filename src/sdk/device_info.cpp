/*
 * Turns the SDK's output and device codes and texts into DeviceInfo records, writes those records
 * as JSON values, and reads them back as command arguments. Each enum variant is its index in a
 * name table. to_value looks the name up by the variant's value, and read_variant casts a matched
 * index back to the enum. Each table's order must therefore follow its enum's values. Objects are
 * read by key and arrays by field position, and the first failing field's error is the answer.
 */
#include "sdk/device_info.hpp"

#include "utf8.hpp"

#include <array>

namespace qs {

namespace {

// Index i names the variant of value i, so reordering a name breaks both writing and reading.
constexpr std::array<std::string_view, 4> output_names{"AutoDetect", "Bluetooth", "Usb", "Wifi"};
constexpr std::array<std::string_view, 2> device_names{"Unknown", "Vest"};

// Quotes each name in backticks and joins them as a list: the four output names give `AutoDetect`,
// `Bluetooth`, `Usb` or `Wifi`, and the two device names give `Unknown` or `Vest`.
template <std::size_t N>
std::string expected_variants(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i) out += i + 1 == N ? " or " : ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

template <class E, std::size_t N>
Result<E> read_variant(const Json& value, const std::array<std::string_view, N>& names, std::string_view what) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object()) {
    // A map like {"Vest": null} is taken, but an empty map or one with two keys is refused before
    // any name is looked at.
    if (value.size() != 1) return unexpected(invalid_value(value, "map with a single key"));
    name = value.begin().key();
    if (!value.begin().value().is_null())
      return unexpected(invalid_type(value.begin().value(), "unit variant"));
  } else {
    return unexpected(invalid_type(value, "enum " + std::string(what)));
  }
  // Names match exactly, case included: "vest" is unknown and gets the list of expected names.
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return unexpected("unknown variant `" + name + "`, expected one of " + expected_variants(names));
}

}  // namespace

OutputType output_type_from_code(std::int32_t code) {
  return code >= 0 && code <= 3 ? static_cast<OutputType>(code) : OutputType::AutoDetect;
}

DeviceType device_type_from_code(std::uint32_t code) {
  return code == vest_type_code ? DeviceType::Vest : DeviceType::Unknown;
}

std::string sdk_text(const char* text) { return text ? orv::utf8::repaired(std::string_view(text)) : std::string(); }

Json to_value(OutputType type) { return std::string(output_names[static_cast<std::size_t>(type)]); }
Json to_value(DeviceType type) { return std::string(device_names[static_cast<std::size_t>(type)]); }

Json to_value(const DeviceInfo& info) {
  return Json{{"outputType", to_value(info.outputType)},
              {"serialNumber", info.serialNumber},
              {"deviceType", to_value(info.deviceType)},
              {"deviceVersion", info.deviceVersion}};
}

Result<OutputType> ValueReader<OutputType>::read(const Json& value) {
  return read_variant<OutputType>(value, output_names, "OutputType");
}

Result<DeviceType> ValueReader<DeviceType>::read(const Json& value) {
  return read_variant<DeviceType>(value, device_names, "DeviceType");
}

// Fields are read in field order, so of several bad fields only the first is reported.
Result<DeviceInfo> ValueReader<DeviceInfo>::read(const Json& value) {
  static constexpr std::array<const char*, 4> keys{"outputType", "serialNumber", "deviceType", "deviceVersion"};
  std::array<const Json*, 4> fields{};
  if (value.is_object()) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto it = value.find(keys[i]);
      if (it == value.end()) return unexpected("missing field `" + std::string(keys[i]) + "`");
      fields[i] = &*it;
    }
  } else if (value.is_array()) {
    if (value.size() != 4) return unexpected(invalid_length(value.size(), "struct DeviceInfo with 4 elements"));
    for (std::size_t i = 0; i < 4; ++i) fields[i] = &value[i];
  } else {
    return unexpected(invalid_type(value, "struct DeviceInfo"));
  }
  DeviceInfo info;
  auto output = read_value<OutputType>(*fields[0]);
  if (!output) return unexpected(output.error());
  auto serial = read_value<std::uint32_t>(*fields[1]);
  if (!serial) return unexpected(serial.error());
  auto type = read_value<DeviceType>(*fields[2]);
  if (!type) return unexpected(type.error());
  auto version = read_value<std::string>(*fields[3]);
  if (!version) return unexpected(version.error());
  return DeviceInfo{*output, *serial, *type, *version};
}

}  // namespace qs
