// Made-up waveforms for the built-in signals: deterministic, integer-only,
// seeded by the signal index, shaped by the signal's category.
#pragma once

#include "effects/signal_table.hpp"

#include <cstdint>
#include <vector>

namespace qs::signals {

// `row.values` values at 2000 per second; 128 is rest, 0 and 255 the swing's
// extremes.
std::vector<std::uint8_t> synthesize(std::uint32_t index, const Row& row);

}  // namespace qs::signals
