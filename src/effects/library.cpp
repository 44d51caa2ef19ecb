/*
 * Builds the interface's JSON answers about built-in signals from the catalogue: the category
 * tree, one signal's full data, its raw bytes, and its summary. Every lookup goes through
 * get_signal, and an index it has no record for becomes the error object {"NotAvailable": index}.
 * effect_categories reads fixed index ranges in order and splits one run into two categories,
 * placed before Cinematic and before Materials.
 */
#include "effects/library.hpp"

#include "effects/catalogue.hpp"

#include <charconv>
#include <string_view>
#include <vector>

namespace qs {

namespace {

using Answer = tl::expected<Json, Json>;

// A 32-bit duration reaches the interface as the 64-bit number equal to it.
Json duration_value(float duration) { return static_cast<double>(duration); }

// One EffectInfo per index of [first, last], in index order.
tl::expected<std::vector<Json>, Json> effect_range(unsigned first, unsigned last) {
  std::vector<Json> effects;
  for (unsigned i = first; i <= last; ++i) {
    auto index = static_cast<std::uint8_t>(i);
    auto signal = get_signal(index);
    // One index without a record fails the whole range, and with it the whole category list.
    if (!signal) return tl::unexpected(library_error_not_available(signal.error()));
    effects.push_back(Json{{"name", (*signal)->name},
                           {"duration", duration_value((*signal)->duration)},
                           {"loopable", false},
                           {"signalIndex", index}});
  }
  return effects;
}

Json category(std::string_view name, std::vector<Json> effects) {
  Json list = Json::array();
  for (auto& e : effects) list.push_back(std::move(e));
  return Json{{"name", name}, {"effects", std::move(list)}};
}

}  // namespace

Json library_error_not_available(std::uint8_t index) { return Json{{"NotAvailable", index}}; }

Answer effect_categories() {
  struct Range {
    std::string_view name;
    unsigned first, last;
  };
  // Avatar and Game share the run 9 to 71: Game is positions 34 to 56 of it
  // (signals 43 to 65), Avatar what is left.
  auto shared = effect_range(9, 71);
  if (!shared) return tl::unexpected(shared.error());
  // shared holds 63 entries for signals 9 to 71. Game takes positions 34 to 56 (23 signals, 43 to
  // 65); Avatar takes positions 0 to 33 (signals 9 to 42) and 57 to 62 (signals 66 to 71), 40 in
  // all.
  std::vector<Json> game(shared->begin() + 34, shared->begin() + 57);
  std::vector<Json> avatar(shared->begin(), shared->begin() + 34);
  avatar.insert(avatar.end(), shared->begin() + 57, shared->end());

  const Range ranges[] = {
      {"Air", 0, 8},          {"Cinematic", 72, 92},      {"Earth", 93, 96},         {"Electrical", 97, 107},
      {"Essentials", 108, 125}, {"Fire", 126, 135},       {"Materials", 136, 150},   {"Mechanics", 151, 160},
      {"Spells", 161, 164},   {"Supernatural", 165, 174}, {"UI-Notifications", 175, 183}, {"Water", 184, 191},
      {"Weapons", 192, 203},
  };
  Json categories = Json::array();
  for (const auto& r : ranges) {
    // Each name is in the table once, so avatar and game are each moved out only once.
    if (r.name == "Cinematic") categories.push_back(category("Avatar", std::move(avatar)));
    if (r.name == "Materials") categories.push_back(category("Game", std::move(game)));
    auto effects = effect_range(r.first, r.last);
    if (!effects) return tl::unexpected(effects.error());
    categories.push_back(category(r.name, std::move(*effects)));
  }
  return categories;
}

Answer effect_data(std::uint8_t index) {
  auto signal = get_signal(index);
  if (!signal) return tl::unexpected(library_error_not_available(signal.error()));
  Json data = Json::array();
  // The size is known, so the array is reserved once instead of growing value by value.
  data.get_ref<Json::array_t&>().reserve((*signal)->data.size());
  // Each byte becomes a JSON number from 0 to 255.
  for (auto v : (*signal)->data) data.push_back(v);
  return Json{{"data", std::move(data)},
              {"sampleRate", (*signal)->sample_rate},
              {"duration", duration_value((*signal)->duration)},
              {"name", (*signal)->name}};
}

std::optional<std::string> effect_bytes(std::string_view index_text) {
  unsigned index = 0;
  // The text must be all digits and fit a byte: "7" and "007" give 7, while "", "12a", "-1", "+3"
  // and "300" give nothing.
  auto [end, error] = std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
  if (error != std::errc() || end != index_text.data() + index_text.size() || index_text.empty() || index > 255)
    return std::nullopt;
  auto signal = get_signal(static_cast<std::uint8_t>(index));
  // Indexes from 204 to 255 pass the text check but have no record, so they also give nothing.
  if (!signal) return std::nullopt;
  const auto& data = (*signal)->data;
  // The signal's values are copied unchanged, one char per byte.
  return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

Answer sample_info(std::uint8_t index) {
  auto signal = get_signal(index);
  if (!signal) return tl::unexpected(library_error_not_available(signal.error()));
  // The same summary as a category entry, without "loopable".
  return Json{{"name", (*signal)->name}, {"duration", duration_value((*signal)->duration)}, {"signalIndex", index}};
}

}  // namespace qs
