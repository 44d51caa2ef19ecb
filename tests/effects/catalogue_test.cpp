// The built-in signals: the table's names, durations and counts, and the
// arithmetic that ties them together.
#include "effects/catalogue.hpp"

#include "pattern/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace qs {
namespace {

TEST(Catalogue, LooksUpEveryIndexAndRefusesTheOthers) {
  EXPECT_EQ((*get_signal(0))->name, "Pressure Medium 1");
  EXPECT_EQ((*get_signal(203))->name, "Sniper 2");
  EXPECT_EQ((*get_signal(101))->name, "Spark");
  EXPECT_EQ((*get_signal(135))->name, "Spark");
  EXPECT_EQ(get_signal(204).error(), 204);
  EXPECT_EQ(get_signal(255).error(), 255);
  EXPECT_EQ(get_signal(7).value(), get_signal(7).value());  // the built-in record, not a copy
}

TEST(Catalogue, DurationsAndCountsHoldTheirArithmetic) {
  std::size_t total = 0;
  for (unsigned i = 0; i < signals::count; ++i) {
    const EffectData& s = **get_signal(static_cast<std::uint8_t>(i));
    const auto& row = signals::rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(s.sample_rate, 48000u);
    EXPECT_EQ(s.data.size(), row.values);
    // The float is the one the table's text names, and writes back as it.
    EXPECT_EQ(s.duration, parse_f32(row.duration_text));
    std::string text;
    append_f32(text, s.duration);
    EXPECT_EQ(text.rfind(row.duration_text, 0), 0u) << text;
    // floor(duration x 2000) values, in 32-bit arithmetic.
    float scaled = s.duration * 2000.0f;
    EXPECT_EQ(static_cast<std::uint32_t>(std::floor(scaled)), row.values);
    total += s.data.size();
  }
  EXPECT_EQ(total, 1116215u);
  EXPECT_EQ((*get_signal(108))->data.size(), 26u);
  EXPECT_EQ((*get_signal(108))->duration, 0.01325f);
  EXPECT_EQ((*get_signal(96))->data.size(), 65517u);
  EXPECT_EQ((*get_signal(96))->duration, 32.75875f);
}

TEST(Catalogue, WaveformsAreDistinctAndMove) {
  std::set<std::vector<std::uint8_t>> seen;
  for (unsigned i = 0; i < signals::count; ++i) {
    auto data = (*get_signal(static_cast<std::uint8_t>(i)))->data;
    auto [lo, hi] = std::minmax_element(data.begin(), data.end());
    EXPECT_GT(*hi - *lo, 40) << i;  // some swing around the rest level
    seen.emplace(data.begin(), data.end());
  }
  EXPECT_EQ(seen.size(), signals::count);
}

}  // namespace
}  // namespace qs
