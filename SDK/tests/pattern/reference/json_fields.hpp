#pragma once
// How the reference pattern reader reads JSON values. A "number" is an integer,
// unsigned or floating JSON value; an "unsigned integer" is a number written
// without minus sign, fraction or exponent.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace orv::reference::pattern_json {

using Json = nlohmann::json;

// The value of `key` in `object`, or null when `object` is not an object or lacks it.
inline const Json* find(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline bool isNumber(const Json* v) { return v && v->is_number(); }
inline bool isUnsigned(const Json* v) { return v && v->is_number_unsigned(); }
inline bool isBoolean(const Json* v) { return v && v->is_boolean(); }
inline bool isNonEmptyArray(const Json* v) { return v && v->is_array() && !v->empty(); }

// A number (or boolean) as a 32-bit float.
inline float asFloat(const Json& v) { return v.get<float>(); }
// A number as a 64-bit value, for ordering timestamps as written.
inline double asDouble(const Json& v) { return v.get<double>(); }
// The low 8 bits of an unsigned integer.
inline std::uint8_t lowByte(const Json& v) { return static_cast<std::uint8_t>(v.get<std::uint64_t>()); }

}  // namespace orv::reference::pattern_json
