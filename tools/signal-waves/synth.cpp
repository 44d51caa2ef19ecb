/*
 * Builds an 8-bit unsigned signal of row.values samples, centred on 128, and the same index and
 * row always give the same bytes. The index seeds a xorshift generator, which then picks the
 * bursts, tone and noise in a fixed order. The row's category picks a Shape that bounds how many
 * bursts there are and how long they rise and fall. Each sample mixes a gliding parabola sine with
 * noise, is scaled by the loudest burst at that point and by a closing fade, then is clamped to
 * 0..255.
 */
#include "synth.hpp"

#include <algorithm>

namespace qs::signals {

namespace {

struct Random {
  std::uint32_t state;
  std::uint32_t next() {  // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // n must be nonzero; the callers guard this with max(..., 1) or pass nonzero constants.
  std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// A sine of a 16-bit phase by parabolas: -32768..32768.
std::int32_t sine(std::uint32_t phase) {
  // Only the low 16 bits of phase matter, so the 32-bit phase can wrap freely. Peak: half = 16384
  // gives 4*16384*16384 >> 15 = 32768, which still fits in int32.
  auto half = static_cast<std::int32_t>(phase & 0x7FFF);
  std::int32_t y = (4 * half * (32768 - half)) >> 15;
  return (phase & 0x8000) ? -y : y;
}

// One swell of the envelope: a linear rise, then a hyperbolic fall.
struct Burst {
  std::uint32_t start, attack, decay;
  std::uint32_t level(std::uint32_t i) const {  // 0..256
    if (i < start) return 0;
    std::uint32_t t = i - start;
    // With decay 100, the level is 128 once 100 samples have passed since the peak (256*100/200).
    // attack is at least 1, so this division never divides by zero.
    if (t < attack) return 256 * t / attack;
    return 256 * decay / (decay + t - attack);
  }
};

struct Shape {
  std::uint32_t bursts;      // how many swells
  std::uint32_t attack_max;  // values
  std::uint32_t decay_max;   // values
  std::uint32_t noise;       // 0..256 share of noise against the tone
};

Shape shape_of(Category c) {
  switch (c) {
    case Category::Air: case Category::Water: return {2, 900, 2400, 200};
    case Category::Earth: case Category::Fire: return {4, 200, 1600, 170};
    case Category::Electrical: return {10, 6, 120, 140};
    case Category::Cinematic: case Category::Supernatural: case Category::Spells: return {3, 1200, 3000, 60};
    case Category::Mechanics: return {12, 20, 160, 90};
    case Category::UiNotifications: return {3, 10, 220, 10};
    case Category::Weapons: return {3, 4, 150, 120};
    default: return {2, 12, 400, 50};
  }
}

}  // namespace

std::vector<std::uint8_t> synthesize(std::uint32_t index, const Row& row) {
  Random random{0x9E3779B9u ^ (index * 2654435761u + 1u)};
  const Shape shape = shape_of(row.category);
  const std::uint32_t n = row.values;

  std::vector<Burst> bursts;
  // Allows one more burst per 400 samples, up to the shape's count: for n = 1000 and Electrical, 1
  // + min(9, 2) = 3.
  std::uint32_t burst_count = 1 + std::min<std::uint32_t>(shape.bursts - 1, n / 400);
  for (std::uint32_t b = 0; b < burst_count; ++b) {
    // The first burst always starts at 0; the others start before three quarters of the signal.
    // max(..., 1) keeps below() from taking 0 when n < 2.
    std::uint32_t start = b == 0 ? 0 : random.below(std::max<std::uint32_t>(n * 3 / 4, 1));
    bursts.push_back({start, 1 + random.below(std::max<std::uint32_t>(std::min(shape.attack_max, n / 4), 1)),
                      8 + random.below(shape.decay_max)});
  }

  // A tone of 50 to 250 Hz that glides by up to a third over the signal.
  const std::uint32_t period_from = 8 + random.below(33);
  // The end period is 2/3, 3/3 or 4/3 of the start period: from 30 it becomes 20, 30 or 40.
  const std::uint32_t period_to = period_from * (2 + random.below(3)) / 3;
  const std::uint32_t depth = 96 + random.below(32);  // loudest swing, of 127

  // For n = 1000 the fade is 100 samples; for n = 40 it is 10.
  const std::uint32_t fade = std::clamp<std::uint32_t>(n / 4, 1, 100);
  std::vector<std::uint8_t> out(n);
  std::uint32_t phase = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t period = period_from + (period_to - period_from) * i / std::max<std::uint32_t>(n, 1);
    // A falling glide is computed again here, because the unsigned difference in the line above
    // wraps around when period_to < period_from.
    if (period_to < period_from) period = period_from - (period_from - period_to) * i / std::max<std::uint32_t>(n, 1);
    // Advances the 16-bit phase one full cycle per period samples: a period of 20 steps it by
    // 3276.
    phase += 65536 / std::max<std::uint32_t>(period, 2);
    std::int32_t tone = sine(phase);
    auto noise = static_cast<std::int32_t>(random.next() & 0xFFFF) - 32768;
    // shape.noise out of 256 goes to noise and the rest to the tone, so mix stays within about
    // ±32768.
    std::int32_t mix = (tone * static_cast<std::int32_t>(256 - shape.noise) + noise * static_cast<std::int32_t>(shape.noise)) >> 8;

    std::uint32_t level = 0;
    for (const Burst& b : bursts) level = std::max(level, b.level(i));
    // tail counts down from n to 1, so even the last sample is scaled by 1/fade rather than
    // zeroed.
    std::uint32_t tail = n - i;  // fade the last 50 ms (or quarter) out
    if (tail < fade) level = level * tail / fade;

    // Casting mix to int64 keeps a negative mix signed when it is multiplied by the unsigned
    // level. At full scale, 32768*256*127 >> 23 = 127, which gives 255.
    std::int32_t v = 128 + static_cast<std::int32_t>((static_cast<std::int64_t>(mix) * level * depth) >> 23);
    out[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
  return out;
}

}  // namespace qs::signals
