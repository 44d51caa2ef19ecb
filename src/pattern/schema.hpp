// The keys of each pattern record, in declaration order, with the member
// each one fills. The readers and writers of both JSON forms walk these
// tables, so a record's keys, their order and their presence rules are
// written down once.
#pragma once

#include "pattern/records.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace qs::schema {

// Binds one JSON key to a pointer to the member it fills; Record and Member let generic code
// recover both types from a field, as read_map does when it asks whether a member may be absent.
template <class R, class M>
struct Field {
  using Record = R;
  using Member = M;
  std::string_view key;
  M R::*member;
};

// Specialised once per record type below, with a name and a fields tuple; a type without a
// specialisation has no Schema<T>::name, which is what is_record tests.
template <class R>
struct Schema;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <class T, class = void>
struct is_record : std::false_type {};
// Detection idiom: this partial specialisation is chosen only when Schema<T>::name is well-formed,
// so is_record_v is true exactly for the types specialised in this header.
template <class T>
struct is_record<T, std::void_t<decltype(Schema<T>::name)>> : std::true_type {};
template <class T>
inline constexpr bool is_record_v = is_record<T>::value;

// Number of fields in R's tuple; it is also the element count the array form of R must have.
template <class R>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(Schema<R>::fields)>;

// "struct Sample"
template <class R>
std::string record_expecting() {
  return "struct " + std::string(Schema<R>::name);
}

// "struct Sample with 12 elements", "struct GuiData with 1 element"
template <class R>
std::string array_expecting() {
  // For Sample, which has 12 fields, this gives "struct Sample with 12 elements"; the singular is
  // used only for a count of 1, as for GuiData.
  constexpr std::size_t n = field_count<R>;
  return record_expecting<R>() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

// Calls fn(field) for every field of R, in declaration order.
template <class R, class Fn>
constexpr void for_each_field(Fn&& fn) {
  // A comma fold over the tuple, so fn runs once per field from left to right and each call sees
  // that field's own Field<R, M> type.
  std::apply([&](const auto&... field) { (fn(field), ...); }, Schema<R>::fields);
}

// Calls fn(field) for field number `index` of R; false when there is none.
template <class R, class Fn>
constexpr bool with_field(std::size_t index, Fn&& fn) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((index == I ? (fn(std::get<I>(Schema<R>::fields)), true) : false) || ...);
  }(std::make_index_sequence<field_count<R>>{});
}

// Index of the field with that key, or -1.
template <class R>
constexpr int field_index(std::string_view key) {
  // Linear search in declaration order. The found < 0 test keeps the first match, and i still
  // advances for every field because the fold cannot stop early. Example:
  // field_index<Track>("samples") is 2.
  int found = -1;
  int i = 0;
  for_each_field<R>([&](const auto& field) {
    if (found < 0 && field.key == key) found = i;
    ++i;
  });
  return found;
}

// Each tuple's order is both the order the writers emit keys and the order the array form is read
// by position, so reordering fields changes both forms. The readers track seen keys in a 32-bit
// mask, so a record must keep fewer than 32 fields.
template <>
struct Schema<Keyframe> {
  static constexpr std::string_view name = "Keyframe";
  static constexpr auto fields = std::make_tuple(Field<Keyframe, float>{"timestamp", &Keyframe::timestamp},
                                                 Field<Keyframe, Weights>{"weights", &Keyframe::weights});
};

template <>
struct Schema<VolumeKey> {
  static constexpr std::string_view name = "VolumeKey";
  static constexpr auto fields = std::make_tuple(Field<VolumeKey, float>{"timestamp", &VolumeKey::timestamp},
                                                 Field<VolumeKey, std::uint8_t>{"volume", &VolumeKey::volume});
};

template <>
struct Schema<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::make_tuple(
      Field<Sample, float>{"timestamp", &Sample::timestamp},
      Field<Sample, std::uint8_t>{"signalIndex", &Sample::signal_index},
      Field<Sample, float>{"speed", &Sample::speed},
      Field<Sample, std::uint8_t>{"repeatCount", &Sample::repeat_count},
      Field<Sample, float>{"preDelay", &Sample::pre_delay},
      Field<Sample, float>{"postDelay", &Sample::post_delay},
      Field<Sample, float>{"maxDuration", &Sample::max_duration},
      Field<Sample, bool>{"repeatSpat", &Sample::repeat_spat},
      Field<Sample, std::vector<Keyframe>>{"spatKeyframes", &Sample::spat_keyframes},
      Field<Sample, std::vector<VolumeKey>>{"volumeKeyframes", &Sample::volume_keyframes},
      Field<Sample, float>{"startCrop", &Sample::start_crop},
      Field<Sample, float>{"stopCrop", &Sample::stop_crop});
};

template <>
struct Schema<Track> {
  static constexpr std::string_view name = "Track";
  // Members of std::optional type may be absent from the object form or given as null; all other
  // members are required.
  static constexpr auto fields = std::make_tuple(Field<Track, std::optional<std::string>>{"name", &Track::name},
                                                 Field<Track, std::uint8_t>{"volume", &Track::volume},
                                                 Field<Track, std::vector<Sample>>{"samples", &Track::samples});
};

template <>
struct Schema<TrackData> {
  static constexpr std::string_view name = "TrackData";
  static constexpr auto fields = std::make_tuple(Field<TrackData, bool>{"solo", &TrackData::solo},
                                                 Field<TrackData, bool>{"muted", &TrackData::muted},
                                                 Field<TrackData, std::optional<bool>>{"lock", &TrackData::lock},
                                                 Field<TrackData, std::optional<std::int8_t>>{"id", &TrackData::id},
                                                 Field<TrackData, std::optional<std::string>>{"color", &TrackData::color});
};

template <>
struct Schema<GuiData> {
  static constexpr std::string_view name = "GuiData";
  static constexpr auto fields = std::make_tuple(Field<GuiData, std::vector<TrackData>>{"tracks", &GuiData::tracks});
};

template <>
struct Schema<Pattern> {
  static constexpr std::string_view name = "Pattern";
  // gui is an optional record, so a reader accepts null here, or a GuiData as an object or an
  // array.
  static constexpr auto fields = std::make_tuple(
      Field<Pattern, std::vector<Track>>{"tracks", &Pattern::tracks},
      Field<Pattern, std::optional<std::string>>{"description", &Pattern::description},
      Field<Pattern, std::optional<std::string>>{"author", &Pattern::author},
      Field<Pattern, float>{"duration", &Pattern::duration},
      Field<Pattern, std::optional<GuiData>>{"gui", &Pattern::gui});
};

template <>
struct Schema<FileName> {
  static constexpr std::string_view name = "FileName";
  static constexpr auto fields =
      std::make_tuple(Field<FileName, std::string>{"fileName", &FileName::file_name},
                      Field<FileName, std::optional<std::string>>{"parent", &FileName::parent});
};

}  // namespace qs::schema

namespace qs::schema {

// What a field's reader expects, as its refusals quote it.
template <class T>
std::string expecting() {
  // Order matters: the fixed types are tested first, and anything that is neither one of them nor
  // a record, such as a std::vector, falls back to "a sequence".
  if constexpr (std::is_same_v<T, float>) return "f32";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_same_v<T, std::string>) return "a string";
  else if constexpr (std::is_same_v<T, Weights>) return "an array of length 20";
  else if constexpr (is_record_v<T>) return record_expecting<T>();
  else return "a sequence";
}

}  // namespace qs::schema
