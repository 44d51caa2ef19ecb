// Typed reading of JSON values with the texts a refused argument carries.
//
// nlohmann's get<T>() narrows silently (300 into a uint8_t gives 44), so every
// reader here checks type and range itself. A reader's error is a description
// of the mismatch, such as
//   invalid type: string "abc", expected u8
//   invalid value: integer `300`, expected u8
// Records specialise ValueReader<T> next to their declaration.
#pragma once

#include "shell/json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qs {

// "string \"abc\"", "integer `300`", "floating point `1.5`", "boolean `true`",
// "null", "map", "sequence".
std::string describe_value(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_value(const Json& value, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

template <class T, class Enable = void>
struct ValueReader;

template <class T>
Result<T> read_value(const Json& value) {
  return ValueReader<T>::read(value);
}

template <>
struct ValueReader<Json> {
  static Result<Json> read(const Json& value) { return value; }
};

template <>
struct ValueReader<bool> {
  static Result<bool> read(const Json& value) {
    if (!value.is_boolean()) return unexpected(invalid_type(value, "a boolean"));
    return value.get<bool>();
  }
};

template <>
struct ValueReader<std::string> {
  static Result<std::string> read(const Json& value) {
    if (!value.is_string()) return unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
  }
};

namespace detail {
template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else return "u64";
}
}  // namespace detail

// Integers: JSON integers only (1.0 is refused, as a float is not an integer),
// and only values that fit T.
template <class T>
struct ValueReader<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Result<T> read(const Json& value) {
    constexpr auto name = detail::integer_name<T>();
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return unexpected(invalid_value(value, name));
      return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0) return unexpected(invalid_value(value, name));
        if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return unexpected(invalid_value(value, name));
      } else {
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
          return unexpected(invalid_value(value, name));
      }
      return static_cast<T>(v);
    }
    return unexpected(invalid_type(value, name));
  }
};

// Floats: any JSON number. A 32-bit float takes the nearest 32-bit value;
// one beyond its range becomes an infinity.
template <class T>
struct ValueReader<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Result<T> read(const Json& value) {
    if (!value.is_number())
      return unexpected(invalid_type(value, std::is_same_v<T, float> ? "f32" : "f64"));
    double v = value.get<double>();
    if constexpr (std::is_same_v<T, float>) {
      // Converting a double beyond the float range is undefined: round as
      // the conversion would, to the largest float or to an infinity.
      constexpr float max = std::numeric_limits<float>::max();
      if (std::fabs(v) > static_cast<double>(max)) {
        constexpr double to_infinity = 0x1.ffffffp127;  // the largest float plus half a step
        float magnitude = std::fabs(v) >= to_infinity ? std::numeric_limits<float>::infinity() : max;
        return v > 0 ? magnitude : -magnitude;
      }
    }
    return static_cast<T>(v);
  }
};

// Optional: null is absent.
template <class T>
struct ValueReader<std::optional<T>> {
  static Result<std::optional<T>> read(const Json& value) {
    if (value.is_null()) return std::optional<T>{};
    auto inner = ValueReader<T>::read(value);
    if (!inner) return unexpected(inner.error());
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct ValueReader<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& value) {
    if (!value.is_array()) return unexpected(invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& item : value) {
      auto v = ValueReader<T>::read(item);
      if (!v) return unexpected(v.error());
      out.push_back(std::move(*v));
    }
    return out;
  }
};

}  // namespace qs
