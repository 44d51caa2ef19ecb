#include "effects/plugin.hpp"

#include "effects/library.hpp"

namespace qs {

namespace {

Answer get_categories(Call&) { return effect_categories(); }
Answer get_effect_data(Call& call) { return effect_data(call.arg<std::uint8_t>("signalIndex")); }
Answer get_sample_infos(Call& call) { return sample_info(call.arg<std::uint8_t>("signalIndex")); }

}  // namespace

// Questions about the built-in signals; no state, each call a task of its own.
Plugin library_plugin() {
  return Plugin{.name = "library",
                .commands = {
                    {"get_categories", Mode::Async, get_categories},
                    {"get_effect_data", Mode::Async, get_effect_data},
                    {"get_sample_infos", Mode::Async, get_sample_infos},
                },
                // The values get_effect_data answers, as bytes, for the waveforms.
                .byte_routes = {{"effect-data", effect_bytes}}};
}

}  // namespace qs
