#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orv::utf8 {
namespace {

struct PrefixCase {
  const char* name;
  std::string_view bytes;
  std::size_t valid;
};

TEST(Utf8, ValidPrefixStopsAtTheFirstInvalidSequence) {
  const PrefixCase cases[] = {
      {"ascii longer than a word", "abcdefghijklmnop", 16},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9},
      {"overlong slash", "a\xC0\xAF", 1},
      {"overlong three bytes", "ab\xE0\x80\xAF", 2},
      {"overlong three bytes, the highest", "\xE0\x9F\xBF", 0},
      {"the lowest three bytes after E0", "\xE0\xA0\x80", 3},
      {"surrogate", "\xED\xA0\x80", 0},
      {"above U+10FFFF", "x\xF4\x90\x80\x80", 1},
      {"truncated at the end", "abc\xE2\x82", 3},
      {"lone continuation", "\x80", 0},
      {"invalid after eight ascii bytes", "12345678\xFF", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(validPrefix(c.bytes), c.valid) << c.name;
  EXPECT_TRUE(isValid(""));
  EXPECT_FALSE(isValid("\xFF"));
}

TEST(Utf8, RepairReplacesEachMaximalInvalidSubpartOnce) {
  EXPECT_EQ(repaired("caf\xC3\xA9"), "caf\xC3\xA9");
  // A truncated three-byte sequence is one subpart, then a lone continuation.
  EXPECT_EQ(repaired("a\xE2\x82" "b\x80"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(repaired("\xF0\x9F\x98"), "\xEF\xBF\xBD");
  EXPECT_EQ(repaired("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, AppendEncodesCodePointsAndReplacesWhatIsNoCharacter) {
  const struct {
    char32_t codePoint;
    std::string_view bytes;
  } cases[] = {
      {U'A', "A"},           {0x7F, "\x7F"},           {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},   {0x800, "\xE0\xA0\x80"},  {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out;
    append(out, c.codePoint);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned>(c.codePoint);
    EXPECT_TRUE(isValid(out));
  }
}

}  // namespace
}  // namespace orv::utf8
