/*
 * Converts pattern records to and from an in-memory Json value, walking the same schema tables as
 * the text reader and writer. Writing emits an object with every key. Reading accepts a record as
 * an object or as an array in schema order, and refuses with messages in the style of the text
 * reader. Refusals are thrown as Failure and caught once in read_record, which turns them into a
 * Result error.
 */
#include "pattern/value_form.hpp"

#include "pattern/float_text.hpp"
#include "pattern/schema.hpp"
#include "pattern/text_writer.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace qs {

namespace {

// Declared first: the templates call each other for nested records.
template <class T>
Json to_value(const std::optional<T>& v);
template <class T>
Json to_value(const std::vector<T>& items);
template <class R>
  requires schema::is_record_v<R>
Json to_value(const R& record);
template <class T>
void read(const Json& v, std::optional<T>& out);
template <class T>
void read(const Json& v, std::vector<T>& out);
template <class R>
  requires schema::is_record_v<R>
void read(const Json& v, R& out);

// --- writing ---------------------------------------------------------------

Json to_value(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }
// Widening to unsigned stores a number rather than a character.
Json to_value(std::uint8_t v) { return Json(static_cast<unsigned>(v)); }
Json to_value(std::int8_t v) { return Json(static_cast<int>(v)); }
Json to_value(bool v) { return Json(v); }
Json to_value(const std::string& v) { return Json(v); }
Json to_value(const Weights& weights) {
  Json out = Json::array();
  for (auto w : weights) out.push_back(static_cast<unsigned>(w));
  return out;
}
template <class T>
Json to_value(const std::optional<T>& v) {
  return v ? to_value(*v) : Json(nullptr);
}
template <class T>
Json to_value(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(to_value(item));
  return out;
}
template <class R>
  requires schema::is_record_v<R>
Json to_value(const R& record) {
  Json out = Json::object();
  schema::for_each_field<R>([&](const auto& field) { out[std::string(field.key)] = to_value(record.*field.member); });
  return out;
}

// --- reading ---------------------------------------------------------------

struct Failure {
  std::string message;
};

[[noreturn]] void fail(std::string message) { throw Failure{std::move(message)}; }

// What was found, as the refusals tell it.
std::string found(const Json& v) {
  // Floats are described as the text reader describes them, through describe_f64; strings are
  // quoted with JSON escapes.
  if (v.is_number_float()) return "floating point `" + describe_f64(v.get<double>()) + "`";
  if (v.is_string()) return "string " + [&] {
    std::string out;
    append_json_string(out, v.get_ref<const std::string&>());
    return out;
  }();
  return describe_value(v);
}

template <class T>
[[noreturn]] void invalid_type(const Json& v) {
  fail("invalid type: " + found(v) + ", expected " + schema::expecting<T>());
}

void read(const Json& v, float& out) {
  // Integral Json numbers are accepted and converted, and doubles are narrowed with narrow_to_f32.
  // Values out of the float range are not refused here.
  if (v.is_number_unsigned()) out = static_cast<float>(v.get<std::uint64_t>());
  else if (v.is_number_integer()) out = static_cast<float>(v.get<std::int64_t>());
  else if (v.is_number_float()) out = narrow_to_f32(v.get<double>());
  else invalid_type<float>(v);
}

template <class T>
  requires(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t>)
void read(const Json& v, T& out) {
  if (!v.is_number_integer()) invalid_type<T>(v);
  constexpr auto min = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  constexpr auto max = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  // Unsigned and signed Json integers are each compared in their own type. Example: 300 fails as
  // u8; -1 fails as u8 because its min is 0; -128 fits i8.
  bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(max)
                                     : v.get<std::int64_t>() >= min && v.get<std::int64_t>() <= max;
  if (!fits) fail("invalid value: " + found(v) + ", expected " + schema::expecting<T>());
  out = static_cast<T>(v.get<std::int64_t>());
}

void read(const Json& v, bool& out) {
  if (!v.is_boolean()) invalid_type<bool>(v);
  out = v.get<bool>();
}

void read(const Json& v, std::string& out) {
  if (!v.is_string()) invalid_type<std::string>(v);
  out = v.get_ref<const std::string&>();
}

template <class T>
void read(const Json& v, std::optional<T>& out) {
  if (v.is_null()) out.reset();
  else read(v, out.emplace());
}

template <class T>
void read(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) invalid_type<std::vector<T>>(v);
  out.clear();
  out.reserve(v.size());
  for (const auto& item : v) read(item, out.emplace_back());
}

void check_no_surplus(const Json& v, std::size_t taken) {
  // The length reported is the whole array size: 21 weights give "invalid length 21, expected
  // fewer elements in array".
  if (v.size() > taken) fail("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
}

void read(const Json& v, Weights& out) {
  if (!v.is_array()) invalid_type<Weights>(v);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i >= v.size()) fail("invalid length " + std::to_string(i) + ", expected " + schema::expecting<Weights>());
    read(v[i], out[i]);
  }
  check_no_surplus(v, out.size());
}

template <class R>
  requires schema::is_record_v<R>
void read(const Json& v, R& out) {
  if (v.is_object()) {
    std::uint32_t seen = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const Json& item = it.value();
      int index = schema::field_index<R>(it.key());
      // Keys the record lacks are ignored without further checks.
      if (index < 0) continue;
      seen |= 1u << index;
      schema::with_field<R>(static_cast<std::size_t>(index), [&](const auto& field) { read(item, out.*field.member); });
    }
    int i = 0;
    schema::for_each_field<R>([&](const auto& field) {
      using M = typename std::decay_t<decltype(field)>::Member;
      // After all keys are read, the first required field in declaration order with no key is
      // reported; absent optional members keep their previous value.
      if (!(seen & (1u << i++)) && !schema::is_optional_v<M>) fail("missing field `" + std::string(field.key) + "`");
    });
  } else if (v.is_array()) {
    std::size_t i = 0;
    schema::for_each_field<R>([&](const auto& field) {
      // In the positional form, too few elements names the count reached, e.g. 11 for a Sample;
      // extra elements are refused by check_no_surplus.
      if (i >= v.size()) fail("invalid length " + std::to_string(i) + ", expected " + schema::array_expecting<R>());
      read(v[i++], out.*field.member);
    });
    check_no_surplus(v, i);
  } else {
    invalid_type<R>(v);
  }
}

// R is default-constructed and discarded on failure, so a caller gets either a complete record or
// only the message.
template <class R>
Result<R> read_record(const Json& v) {
  R out;
  try {
    read(v, out);
  } catch (Failure& failure) {
    return unexpected(std::move(failure.message));
  }
  return out;
}

}  // namespace

Json pattern_to_value(const Pattern& pattern) { return to_value(pattern); }
Json file_name_to_value(const FileName& file) { return to_value(file); }

Result<Pattern> pattern_from_value(const Json& value) { return read_record<Pattern>(value); }
Result<FileName> file_name_from_value(const Json& value) { return read_record<FileName>(value); }

}  // namespace qs
