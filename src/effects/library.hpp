// The library's answers about the built-in signals, as they travel.
#pragma once

#include "shell/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// {"NotAvailable": index}: the one failure of the library commands.
Json library_error_not_available(std::uint8_t index);

// The 15 categories in alphabetical order, each {name, effects}, with every
// signal once as an EffectInfo {name, duration, loopable, signalIndex}.
tl::expected<Json, Json> effect_categories();

// EffectData {data, sampleRate, duration, name}.
tl::expected<Json, Json> effect_data(std::uint8_t index);

// The values of the signal named by `index_text` (a decimal index), one byte each, or nothing.
std::optional<std::string> effect_bytes(std::string_view index_text);

// SampleInfo {name, duration, signalIndex}.
tl::expected<Json, Json> sample_info(std::uint8_t index);

}  // namespace qs
