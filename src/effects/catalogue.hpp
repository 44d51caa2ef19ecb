// The catalogue of built-in signals: constant data built into the program,
// readable from any thread without a lock.
#pragma once

#include "effects/signal_table.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <span>
#include <string_view>

namespace qs {

// One built-in signal.
struct EffectData {
  std::span<const std::uint8_t> data;  // 2000 values per second
  std::uint32_t sample_rate;           // 48000: the rate of the source material
  float duration;                      // seconds
  std::string_view name;
  signals::Category category;
};

// The record of a signal index (0 to 203), or the index when there is none.
tl::expected<const EffectData*, std::uint8_t> get_signal(std::uint8_t index);

}  // namespace qs
