// The value text written straight from the records reads as the value tree's
// dump reads: the same value, and the same characters where the texts are ASCII.
#include "pattern/value_text.hpp"

#include "pattern/text_reader.hpp"
#include "pattern/value_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qs {
namespace {

// Fills every field of a sample with values that are hard to print: 0.75 and 0.1 (exact and
// inexact), 1e-7, 1/3, 16777217 (which is already 16777216 as a float), 3e38 near the float
// maximum, and u8 weights from 0 up to 255.
Sample sample_at(float timestamp) {
  Sample s;
  s.timestamp = timestamp;
  s.signal_index = 203;
  s.speed = 0.75f;
  s.repeat_count = 0;
  s.pre_delay = 0.1f;
  s.post_delay = 1e-7f;
  s.max_duration = 2.423125f;
  s.repeat_spat = true;
  // The weights start zero-filled from the empty braces and are then overwritten one by one.
  Keyframe k{.timestamp = 1.0f / 3.0f, .weights = {}};
  // i * 13 gives 0, 13, ... 247 for i from 0 to 19; the cast is needed because i is a size_t and
  // the weights are bytes.
  for (std::size_t i = 0; i < k.weights.size(); ++i) k.weights[i] = static_cast<std::uint8_t>(i * 13);
  k.weights[19] = 255;
  s.spat_keyframes = {k, Keyframe{.timestamp = 0.0f, .weights = {}}};
  s.volume_keyframes = {{.timestamp = 0.05f, .volume = 0}, {.timestamp = 16777217.0f, .volume = 250}};
  s.start_crop = 0.001f;
  s.stop_crop = 3.0e38f;
  return s;
}

// Only tracks and gui vary between cases; the duration is fixed at 12.5, a value a float holds
// exactly.
Pattern pattern_of(std::vector<Track> tracks, std::optional<GuiData> gui = std::nullopt) {
  Pattern p;
  p.tracks = std::move(tracks);
  p.duration = 12.5f;
  p.gui = std::move(gui);
  return p;
}

// The cast to unsigned char matters: where char is signed, bytes from 0x80 up are negative and
// would never reach the 0x80 test.
bool ascii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

TEST(ValueText, IsTheValueTreesDumpForEveryKindOfPattern) {
  // NaN and the infinities have no JSON number form, so the writer and the dump must agree on what
  // they become.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The smallest positive subnormal float, the hardest value for shortest-digit printing.
  const float tiny = std::numeric_limits<float>::denorm_min();
  Track named{.name = "Vague 1", .volume = 100, .samples = {sample_at(0.5f), sample_at(1234.567f)}};
  struct Case {
    std::string what;
    Pattern pattern;
  } cases[] = {
      {"nothing at all", Pattern{}},
      {"empty tracks, one without a name", pattern_of({Track{}, Track{.name = "", .volume = 0, .samples = {}}})},
      {"numbers with fractions and at the ends of the range", pattern_of({named})},
      {"small, negative and whole numbers",
       pattern_of({Track{.name = "t",
                         .volume = 7,
                         .samples = {sample_at(-0.0f), sample_at(tiny), sample_at(1e15f), sample_at(1e16f),
                                     sample_at(-2.5e-5f), sample_at(100.0f)}}})},
      {"NaN and the infinities",
       pattern_of({Track{.name = "t", .volume = 1, .samples = {sample_at(nan), sample_at(inf), sample_at(-inf)}}})},
      {"unicode, quotes, backslashes and control characters in texts",
       [] {
         // Multi-byte UTF-8 (including a character outside the Basic Multilingual Plane), quotes,
         // a backslash, tab, newline, the controls 0x01 and 0x1f, and DEL 0x7f, which JSON does
         // not require to be escaped.
         Pattern p = pattern_of({Track{.name = "Été — 振動 🎵 \"q\" \\ \t\n\x01\x1f\x7f", .volume = 50}});
         // CR LF and U+2028, a line separator that is valid inside a JSON string.
         p.description = "ligne 1\r\nligne 2 \u2028";
         p.author = "Zoë";
         return p;
       }()},
      {"a text that is no UTF-8", pattern_of({Track{.name = std::string("bad \xff\xfe end \xc3", 12), .volume = 5}})},
      {"gui entries with and without their optional parts",
       pattern_of({named, Track{}, Track{}},
                  GuiData{{TrackData{.solo = true, .muted = false, .lock = true, .id = -128, .color = "bg-[#08b4e1]"},
                           TrackData{.solo = false, .muted = true, .lock = std::nullopt, .id = 127},
                           TrackData{}}})},
      {"gui with no entries", pattern_of({}, GuiData{})},
  };
  for (const auto& c : cases) {
    std::string written;
    write_pattern_value(c.pattern, written);
    // Compact dump with ensure_ascii off; the replace handler turns invalid UTF-8 into U+FFFD
    // instead of throwing, which is what lets the "no UTF-8" case produce a dump at all.
    const std::string dump = pattern_to_value(c.pattern).dump(-1, ' ', false, Json::error_handler_t::replace);
    // The writer always escapes non-ASCII, so its output must be pure ASCII whatever the texts
    // hold.
    EXPECT_TRUE(ascii(written)) << c.what << ": " << written;
    // Compared as parsed values, which holds even where the dump keeps raw UTF-8 and the writer
    // escapes it.
    EXPECT_EQ(Json::parse(written), Json::parse(dump)) << c.what;
    // Byte-for-byte equality is only expected when the dump is ASCII too; otherwise the two differ
    // exactly by escaping.
    if (ascii(dump)) {
      EXPECT_EQ(written, dump) << c.what;
    }
  }
}

TEST(ValueText, WritesARealFileAsItsValueTree) {
  // A file's numbers widened from 32 bits, as the page has always been given them.
  auto read = read_pattern(
      R"({"tracks":[{"name":"A","volume":90,"samples":[{"timestamp":0.05,"signalIndex":3,"speed":1.5,)"
      R"("repeatCount":2,"preDelay":0,"postDelay":0,"maxDuration":2.423125,"repeatSpat":false,)"
      R"("spatKeyframes":[{"timestamp":0.333,"weights":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,250]}],)"
      R"("volumeKeyframes":[{"timestamp":0.1,"volume":99}],"startCrop":0.2,"stopCrop":1.7}]}],)"
      R"("description":null,"author":"me","duration":4.1,"gui":null})");
  // A file read from text, with nulls for the optional description and gui, goes through the same
  // comparison.
  ASSERT_TRUE(read) << read.error().text();
  std::string written;
  write_pattern_value(*read, written);
  // Full text equality with the default dump is enough here because every text in this file is
  // ASCII.
  EXPECT_EQ(written, pattern_to_value(*read).dump());
  // maxDuration appears with the widened 32-bit float's digits, not as the 2.423125 written in the
  // file.
  EXPECT_NE(written.find("\"maxDuration\":2.4231250286102295"), std::string::npos) << written;
}

TEST(ValueText, WritesAFileName) {
  // A parent with non-ASCII characters and a file with an empty name and no parent, both checked
  // as values against the tree form.
  for (const FileName& file : {FileName{"a.opn", "/home/x/Motifs é"}, FileName{"", std::nullopt}}) {
    std::string written;
    write_file_name_value(file, written);
    EXPECT_EQ(Json::parse(written), file_name_to_value(file));
  }
  std::string written;
  write_file_name_value(FileName{"é振🎵.opn", "/"}, written);
  EXPECT_EQ(written, R"({"fileName":"\u00e9\u632f\ud83c\udfb5.opn","parent":"/"})");
}

}  // namespace
}  // namespace qs
