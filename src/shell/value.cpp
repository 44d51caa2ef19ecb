/*
 * Builds the error texts that the readers in value.hpp return, describing a JSON value by its kind
 * and, for scalars, by its text.
 */
#include "shell/value.hpp"

#include <charconv>

namespace qs {

namespace {
// Formats in to_chars' shortest round-trip form and appends ".0" when the text has no point,
// exponent or 'n' (as in nan or inf), so 2.0 shows as "2.0" rather than "2". A failed conversion
// gives an empty text, which then becomes ".0".
std::string shortest(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, ec == std::errc{} ? end : buf);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}
}  // namespace

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + shortest(value.get<double>()) + "`";
    // Dumping the string again as JSON adds its quotes and escapes, so abc shows as "abc" with the
    // quotes.
    case Json::value_t::string: return "string " + Json(value.get<std::string>()).dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_value(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return "invalid value: " + describe_value(value) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

}  // namespace qs
