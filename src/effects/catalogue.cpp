#include "effects/catalogue.hpp"

#include <array>

// The waveforms, in index order (tools/signal-waves).
extern "C" const std::uint8_t qs_signal_waves[];
extern "C" const std::uint8_t qs_signal_waves_end[];

namespace qs {

namespace {

// The nearest float to frames / 48000, which is the duration's decimal
// exactly: the division of two exact floats rounds once, correctly.
constexpr float duration_of(std::string_view text) {
  return static_cast<float>(signals::source_frames(text)) / static_cast<float>(signals::source_rate);
}

template <std::size_t... I>
constexpr std::array<float, signals::count> durations(std::index_sequence<I...>) {
  return {duration_of(signals::rows[I].duration_text)...};
}
constexpr auto signal_durations = durations(std::make_index_sequence<signals::count>{});

std::array<EffectData, signals::count> build() {
  std::array<EffectData, signals::count> records{};
  const std::uint8_t* next = qs_signal_waves;
  for (std::size_t i = 0; i < signals::count; ++i) {
    const auto& row = signals::rows[i];
    records[i] = {{next, row.values}, signals::source_rate, signal_durations[i], row.name, row.category};
    next += row.values;
  }
  return records;
}

}  // namespace

tl::expected<const EffectData*, std::uint8_t> get_signal(std::uint8_t index) {
  static const std::array<EffectData, signals::count> records = build();
  if (index >= signals::count) return tl::unexpected(index);
  return &records[index];
}

}  // namespace qs
