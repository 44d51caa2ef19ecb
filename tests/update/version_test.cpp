// Which offered versions count as newer.
#include "update/version.hpp"

#include <gtest/gtest.h>

namespace qs::update {
namespace {

// Reduces compare's result to -1, 0 or 1. When either text fails to parse it returns 99, which
// matches no expected value, so that case fails too.
int order(const char* a, const char* b) {
  auto va = parse_version(a), vb = parse_version(b);
  EXPECT_TRUE(va && vb) << a << " " << b;
  if (!va || !vb) return 99;
  auto c = compare(*va, *vb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(Version, PrecedenceFollowsSemanticVersioning) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.2.1", "1.2.1", 0},
      {"1.2.2", "1.2.1", 1},
      {"1.3.0", "1.2.9", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.10.0", "1.9.0", 1},  // numbers, not text
      {"1.2.0", "1.2.1", -1},
      {"1.2.1-beta", "1.2.1", -1},  // a pre-release comes before its release
      {"1.3.0-beta", "1.2.1", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numbers below words
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.2.1+build.5", "1.2.1", 0},  // build metadata takes no part
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Version, RefusesWhatIsNotASemanticVersion) {
  // Refused: missing or extra parts, a "v" prefix, leading zeros in numbers or numeric pre-release
  // parts, empty identifiers, "_", surrounding spaces, and one past the 64-bit maximum.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01",
                           "1.2.3-a..b", "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "-1.2.3", "1.2.x",
                           "18446744073709551616.0.0"})
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace qs::update
