// Number texts of 32-bit floats: the file form, the plain form of messages,
// and reading number texts to the nearest float.
#include "pattern/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace qs {
namespace {

// Each case fixes the text append_f32 adds: the shortest digits that read back to the float, with
// ".0" after whole values, plain decimals from 0.000001 up to 9999999000000.0, and exponent form
// without a plus sign or leading zeros below and above that, as 1e-7 and 1e13 show.
TEST(FloatText, FileFormIsTheShortestDecimalOfTheFloat) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {2.423125f, "2.423125"},  // never the digits of its 64-bit widening
      {1.3f, "1.3"},
      {0.5f, "0.5"},
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {100.0f, "100.0"},
      {-2.5f, "-2.5"},
      {0.01f, "0.01"},
      {1e-6f, "0.000001"},
      {1.5e-6f, "0.0000015"},
      {1e-7f, "1e-7"},
      {-1.25e-7f, "-1.25e-7"},
      {9.999999e12f, "9999999000000.0"},
      {1.5e12f, "1500000000000.0"},
      {1e13f, "1e13"},
      {1.5e13f, "1.5e13"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  // append_f32 appends, so each case starts from a new empty string; the streamed text names the
  // failing case.
  for (const auto& c : cases) {
    std::string out;
    append_f32(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

// Unlike the file form, whole values lose the point (100 gives "100"), exponents are spelled out
// (1.5e13 gives fourteen digits), and infinities print as "inf" and "-inf".
TEST(FloatText, PlainFormHasNoExponentAndNoPointForWholeValues) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.005f, "0.005"}, {150.5f, "150.5"}, {100.0f, "100"}, {0.01f, "0.01"}, {1e-7f, "0.0000001"},
      {1.5e13f, "15000000000000"}, {-3.0f, "-3"}, {0.0f, "0"},
      {std::numeric_limits<float>::infinity(), "inf"}, {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_f32(c.value), c.text) << c.text;
}

// 16777217 lies halfway between the floats 16777216 and 16777218 and goes to the even one;
// too-large texts, including the 42-digit integer, give infinity of their sign, and too-small ones
// give zero with the sign kept.
TEST(FloatText, ReadsNumberTextsToTheNearestFloat) {
  EXPECT_EQ(parse_f32("1"), 1.0f);
  EXPECT_EQ(parse_f32("2.423125"), 2.423125f);
  EXPECT_EQ(parse_f32("2.4231250286102295"), 2.423125f);
  EXPECT_EQ(parse_f32("-1.5E2"), -150.0f);
  EXPECT_EQ(parse_f32("16777217"), 16777216.0f);
  EXPECT_EQ(parse_f32("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("-1e400"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("123456789012345678901234567890123456789012"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("1e-50"), 0.0f);
  EXPECT_TRUE(std::signbit(parse_f32("-1e-50")));
  EXPECT_EQ(parse_f32("0.0000000000000000000000000000000000000000000000001e-400"), 0.0f);
}

TEST(FloatText, NarrowingRoundsAndOverflowsToInfinity) {
  EXPECT_EQ(narrow_to_f32(2.4231250286102295), 2.423125f);
  EXPECT_EQ(narrow_to_f32(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(narrow_to_f32(-1e300), -std::numeric_limits<float>::infinity());
  // 3.4028235e38 as a double lies above the greatest float but below halfway to 2^128, so it
  // narrows to max rather than infinity.
  EXPECT_EQ(narrow_to_f32(3.4028235e38), std::numeric_limits<float>::max());
}

// The stride is below 2^23, the count of bit patterns per exponent, so each exponent, subnormals
// included, is hit many times over about 16,700 positive finite values; ASSERT stops at the first
// mismatch.
TEST(FloatText, EveryFileTextReadsBackToTheSameFloat) {
  // A walk over the bit patterns, with a stride that visits every exponent.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x0001F3A7u) {
    float v;
    // memcpy gives the float with exactly these bits.
    std::memcpy(&v, &bits, sizeof v);
    std::string out;
    append_f32(out, v);
    ASSERT_EQ(parse_f32(out), v) << out;
  }
}

}  // namespace
}  // namespace qs
