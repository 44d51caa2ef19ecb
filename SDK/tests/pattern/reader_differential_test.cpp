// The one-pass pattern reader against the earlier reader (a nlohmann document,
// kept in reference/): the same code, the same log lines and, for a loaded
// pattern, the same tracks, times and play messages, on the pattern fixtures,
// on generated texts (valid ones and ones with a field missing, repeated, of
// the wrong kind, spelled with escapes, ...) and on byte-level mutations of
// both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../spatial/log_capture.hpp"
#include "describe.hpp"
#include "pattern/pattern.hpp"
#include "reference/reader.hpp"

namespace orv::test {
namespace {

// What one reader produced for one text: its return code, every log line in order, and the loaded
// pattern rendered by describe. The pattern string stays empty when no pattern came back.
struct Outcome {
  int code = 0;
  std::vector<std::string> lines;
  std::string pattern;
};

template <class Load>
Outcome outcomeOf(const std::string& text, Load load) {
  Outcome o;
  std::shared_ptr<Pattern> pattern;
  o.lines = capturedLogLines([&] { o.code = load(text, pattern); });
  if (pattern) o.pattern = describe(*pattern);
  return o;
}

// Texts over 600 characters are cut in failure messages, so a 100000-bracket text does not flood
// the output.
std::string shown(const std::string& text) { return text.size() <= 600 ? text : text.substr(0, 600) + "..."; }

// Both readers on `text`; returns whether they agree (and says how they differ).
bool agree(const std::string& text) {
  const Outcome now = outcomeOf(text, [](const std::string& t, std::shared_ptr<Pattern>& p) { return makePattern(t, p); });
  const Outcome before =
      outcomeOf(text, [](const std::string& t, std::shared_ptr<Pattern>& p) { return reference::makePattern(t, p); });
  // Each part is expected on its own, so a failure names which of code, lines or pattern differed.
  // The return value lets callers count differing texts.
  EXPECT_EQ(now.code, before.code) << shown(text);
  EXPECT_EQ(now.lines, before.lines) << shown(text);
  EXPECT_EQ(now.pattern, before.pattern) << shown(text);
  return now.code == before.code && now.lines == before.lines && now.pattern == before.pattern;
}

// --- generated texts ----------------------------------------------------------

class Generator {
 public:
  // A fixed seed makes every run produce the same texts, so a difference found once can be found
  // again.
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Returns a whole number in 0..n-1. n must be at least 1, which every caller keeps; pick is only
  // given non-empty lists.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // True for percent draws out of 100; for example, chance(3) holds 3 times in 100.
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& items) { return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))]; }

  // A pattern text; with `faults`, each field may be missing, repeated or of another kind.
  std::string pattern(bool faults) {
    // faults_ is read by every nested builder below, so it is set once here for the whole text.
    faults_ = faults;
    Fields fields;
    // Fields are built in this order; object() may then drop, repeat, replace or shuffle them.
    fields.push_back({"duration", number(0, 8)});
    std::vector<std::string> tracks;
    const int count = 1 + below(3);
    for (int t = 0; t < count; ++t) tracks.push_back(track());
    fields.push_back({"tracks", array(tracks)});
    fields.push_back({"author", "\"g\""});
    // Random white space around the top-level object.
    return space() + object(fields) + space();
  }

 private:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  std::string space() {
    // Empty strings fill three of the seven places, so most joins have no space at all.
    static const std::vector<std::string> spaces = {"", "", "", " ", "\n", "\t", "\r\n  "};
    return pick(spaces);
  }

  // A key as written: sometimes with an escape that decodes to the same key.
  std::string key(const std::string& name) {
    if (chance(3) && name.size() > 2) return "\"" + name.substr(0, 1) + "\\u00" + hex(name[1]) + name.substr(2) + "\"";
    return "\"" + name + "\"";
  }
  static std::string hex(char c) {
    char buffer[3];
    // Two lowercase hexadecimal digits of the byte. The byte is read as unsigned so values over
    // 0x7F do not print as negative.
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
    return buffer;
  }

  // Another kind of value in place of the one a field wants.
  std::string wrongValue() {
    // Values of every JSON kind, numbers at the edges of the byte and integer ranges, and nesting
    // that no field expects.
    static const std::vector<std::string> values = {"null", "\"1\"", "[]", "{}", "[1]", "-1", "1.5", "true",
                                                    "256", "-0", "1e2", "18446744073709551616", "[[{\"a\":[]}]]"};
    return pick(values);
  }

  std::string object(Fields fields) {
    // With faults, each of three changes has a 4 % chance: drop one field, write one field a
    // second time with its own or a wrong value, or swap one value for a wrong one.
    if (faults_ && !fields.empty() && chance(4)) fields.erase(fields.begin() + below(static_cast<int>(fields.size())));
    if (faults_ && !fields.empty() && chance(4)) {
      const auto& f = fields[static_cast<std::size_t>(below(static_cast<int>(fields.size())))];
      fields.push_back({f.first, chance(50) ? wrongValue() : f.second});
    }
    if (faults_ && !fields.empty() && chance(4))
      fields[static_cast<std::size_t>(below(static_cast<int>(fields.size())))].second = wrongValue();
    // Independent of faults: an unknown field whose value holds nested arrays, objects, null and
    // string escapes, all of which a reader has to step over.
    if (chance(5)) fields.push_back({"extra", "{\"nested\":[1,2.5,{\"x\":\"\\u00e9\\ud83d\\ude00\"},null]}"});
    // The shuffle draws from the same engine, so key order varies between texts while staying
    // reproducible.
    if (chance(30)) std::shuffle(fields.begin(), fields.end(), rng_);
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out += "," + space();
      out += key(fields[i].first) + ":" + space() + fields[i].second;
    }
    return out + "}";
  }

  std::string array(const std::vector<std::string>& items) {
    std::string out = "[";
    // Commas appear only between items, and each item is preceded by random space.
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + space() + items[i];
    return out + space() + "]";
  }

  // A number between lo and hi in one of the forms a text may use.
  std::string number(int lo, int hi) {
    // whole is drawn from lo..hi. For whole 3 the forms are "3.0", "3e0", "30E-1", "3." plus up to
    // three digits (such as "3.417"), "0.1" whatever the range, and plain "3" for three of the
    // eight draws. The decimal form may exceed hi, as in "8.5" when hi is 8.
    const int whole = lo + below(hi - lo + 1);
    switch (below(8)) {
      case 0: return std::to_string(whole) + ".0";
      case 1: return std::to_string(whole) + "e0";
      case 2: return std::to_string(whole * 10) + "E-1";
      case 3: return std::to_string(whole) + "." + std::to_string(below(1000));
      case 4: return "0.1";
      default: return std::to_string(whole);
    }
  }
  std::string byteValue() {
    // With faults, 3 % of byte fields get a value outside 0..255 or one that is not an integer.
    if (faults_ && chance(3)) return pick(std::vector<std::string>{"256", "300", "-1", "1.0", "true", "65537"});
    return std::to_string(below(256));
  }
  std::string weight() {
    static const std::vector<std::string> odd = {"1.5",   "255.9", "300.0", "300.7", "-3",   "-3.5", "-3.0",
                                                "true",  "false", "1e2",   "-0",    "1e9", "1e30", "-1e30"};
    // 8 % of weights take an odd form: fractions, values over 255 or below 0, booleans or
    // exponents. Otherwise the weight is 0..100 nine times in ten and 0..399 the tenth time.
    if (chance(8)) return pick(odd);
    return std::to_string(below(chance(90) ? 101 : 400));
  }

  std::string weights() {
    std::vector<std::string> values;
    // Normally 20 weights; with faults, one text in twenty has 19, 20 or 21.
    const int count = faults_ && chance(5) ? 19 + below(3) : 20;
    for (int a = 0; a < count; ++a) values.push_back(faults_ && chance(1) ? wrongValue() : weight());
    return array(values);
  }

  std::string vicinity() {
    auto numbers = [&](int size) {
      std::vector<std::string> values;
      for (int k = 0; k < size; ++k) values.push_back(number(-1, 1));
      return array(values);
    };
    // With faults, a position may have 2 numbers instead of 3.
    return object({{"position", numbers(faults_ && chance(3) ? 2 : 3)},
                   {"orientation", numbers(4)},
                   {"scale", numbers(3)},
                   {"amplitude", number(0, 200)}});
  }

  std::string spatialKeys(bool vicinities) {
    std::vector<std::string> keys;
    // With faults, 21 keys 5 % of the time; otherwise 1..3 vicinity keys or 1..7 weights keys.
    const int count = faults_ && chance(5) ? 21 : 1 + below(vicinities ? 3 : 7);
    double time = 0;
    for (int k = 0; k < count; ++k) {
      // Steps of 0, 0.05, 0.1 or 0.15, so times never fall but may repeat. to_string writes six
      // decimals, such as "0.150000".
      time += below(4) * 0.05;
      Fields key = {{"timestamp", std::to_string(time)}};
      if (vicinities) {
        std::vector<std::string> list;
        const int n = 1 + below(2);
        for (int v = 0; v < n; ++v) list.push_back(vicinity());
        key.push_back({"vicinities", array(list)});
      } else {
        key.push_back({"weights", weights()});
      }
      keys.push_back(object(key));
    }
    return array(keys);
  }

  std::string volumeKeys() {
    std::vector<std::string> keys;
    // Up to five keys, or 21 under faults 5 % of the time, with steps of 0, 0.04, 0.08 or 0.12.
    const int count = faults_ && chance(5) ? 21 : below(6);
    double time = 0;
    for (int k = 0; k < count; ++k) {
      time += below(4) * 0.04;
      // 5 % of levels are 0 or large values, one of them 4294967296 = 2^32; the rest are 0..249.
      const std::string level = chance(5) ? pick(std::vector<std::string>{"4294967296", "3000000000", "0"})
                                          : std::to_string(below(250));
      keys.push_back(object({{"timestamp", std::to_string(time)}, {"volume", level}}));
    }
    return array(keys);
  }

  std::string sample() {
    // One sample in four uses vicinity keys; the rest use weights keys.
    const bool vicinities = chance(25);
    return object({{"timestamp", number(0, 6)},
                   {"signalIndex", byteValue()},
                   {"speed", number(0, 3)},
                   {"repeatCount", byteValue()},
                   {"preDelay", "0"},
                   {"postDelay", "0"},
                   {"maxDuration", chance(10) ? "0" : number(0, 2)},
                   {"repeatSpat", chance(50) ? "true" : "false"},
                   {"spatKeyframes", spatialKeys(vicinities)},
                   {"volumeKeyframes", volumeKeys()},
                   {"startCrop", "0"},
                   {"stopCrop", number(0, 1)}});
  }

  std::string track() {
    std::vector<std::string> samples;
    const int count = 1 + below(4);
    for (int s = 0; s < count; ++s) samples.push_back(sample());
    // The name string holds escaped newline and quote characters.
    return object({{"name", "\"t\\n\\\"1\\\"\""}, {"volume", byteValue()}, {"samples", array(samples)}});
  }

  // One engine serves every draw, including shuffles and mutations, so the output depends only on
  // the seed and the order of calls.
  std::mt19937 rng_;
  bool faults_ = false;
};

// A byte-level change: a flipped, dropped, repeated or inserted piece, or a cut.
std::string mutated(const std::string& text, Generator& g) {
  // An empty text has no byte to change, so it becomes a lone "{".
  if (text.empty()) return "{";
  std::string out = text;
  // at is below the size, so every index used below is valid and case 4 always shortens the text.
  const auto at = static_cast<std::size_t>(g.below(static_cast<int>(out.size())));
  static const std::vector<std::string> tokens = {"{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "\\ud800",
                                                  "-", "0", "1e400", "1e-400", "-0", ".5", "e", "null",
                                                  "true", "\xEF\xBB\xBF", "\xC3\xA9", "\xC3", "\xED\xA0\x80",
                                                  "\xF4\x90\x80\x80", std::string(1, '\0'), "\x01", " "};
  // The six cases: overwrite one byte with any of 256 values; erase 1..8 bytes, stopping at the
  // end; insert a copy of the 1..16 bytes starting at at in front of themselves; insert a token at
  // at; cut the text at at; or put a token in front.
  switch (g.below(6)) {
    case 0: out[at] = static_cast<char>(g.below(256)); break;
    case 1: out.erase(at, 1 + static_cast<std::size_t>(g.below(8))); break;
    case 2: out.insert(at, out.substr(at, 1 + static_cast<std::size_t>(g.below(16)))); break;
    case 3: out.insert(at, g.pick(tokens)); break;
    case 4: out.resize(at); break;
    default: out.insert(0, g.pick(tokens)); break;
  }
  return out;
}

std::vector<std::string> fixtureTexts() {
  std::vector<std::string> texts;
  // QS_PATTERN_FIXTURES names the fixture directory. Each entry is read whole and in binary, so
  // its bytes reach the readers unchanged.
  for (const auto& entry : std::filesystem::directory_iterator(QS_PATTERN_FIXTURES)) {
    std::ifstream in(entry.path(), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // directory_iterator's order is unspecified. Sorting fixes it, and with it which mutations the
  // seeded generator applies to which fixture.
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(PatternReaderDifferential, AgreesOnTheFixturesAndTheirMutations) {
  const std::vector<std::string> texts = fixtureTexts();
  ASSERT_FALSE(texts.empty());
  Generator g(7);
  int differences = 0;
  for (const std::string& text : texts) {
    differences += !agree(text);
    // Each fixture is compared, then up to 200 of its mutations. Once five differences are counted
    // no more mutations are tried, since the test already fails.
    for (int m = 0; m < 200 && differences < 5; ++m) differences += !agree(mutated(text, g));
  }
  EXPECT_EQ(differences, 0);
}

TEST(PatternReaderDifferential, AgreesOnGeneratedPatterns) {
  Generator g(11);
  int loaded = 0, differences = 0;
  // Three hundred fault-free texts. The loaded count shows most of them pass the pattern rules, so
  // the comparison covers loaded patterns and not only rejections.
  for (int i = 0; i < 300 && differences < 5; ++i) {
    const std::string text = g.pattern(/*faults=*/false);
    differences += !agree(text);
    std::shared_ptr<Pattern> p;
    // Log lines are captured and dropped, so this extra load prints nothing.
    capturedLogLines([&] { loaded += makePattern(text, p) == 0; });
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(loaded, 200);  // the generator mostly writes patterns that load
}

TEST(PatternReaderDifferential, AgreesOnGeneratedFaultsAndMutations) {
  Generator g(13);
  int differences = 0;
  // Each round compares the faulty text, one mutation of it, and a mutation of a mutation. All
  // three draw from the same generator, so seed 13 fixes the whole sequence.
  for (int i = 0; i < 600 && differences < 5; ++i) {
    const std::string text = g.pattern(/*faults=*/true);
    differences += !agree(text);
    differences += !agree(mutated(text, g));
    differences += !agree(mutated(mutated(text, g), g));
  }
  EXPECT_EQ(differences, 0);
}

// Texts whose reading turns on one rule of JSON or of the pattern.
TEST(PatternReaderDifferential, AgreesOnEdgeTexts) {
  // One sample with one weights key and every field it needs. The replacements below change it one
  // place at a time.
  const std::string valid =
      R"({"duration":1,"tracks":[{"volume":100,"samples":[{"timestamp":0,"signalIndex":1,"speed":1,"repeatCount":1,)"
      R"("preDelay":0,"postDelay":0,"maxDuration":1,"repeatSpat":false,"spatKeyframes":[{"timestamp":0,"weights":)"
      R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]}],"volumeKeyframes":[],"startCrop":0,"stopCrop":1}]}]})";
  // Empty and blank input, bare JSON values, containers of the wrong kind, numbers out of double
  // or 64-bit range, nesting 50000 and 100000 deep, bytes before or after a valid text, escaped or
  // NUL characters in keys, and number forms JSON does not allow.
  std::vector<std::string> texts = {
      "", " ", "\xEF\xBB\xBF", "\xEF\xBB", "{}", "[]", "null", "1", "\"x\"", "{\"duration\":true,\"tracks\":[1]}",
      "{\"duration\":1,\"tracks\":[]}", "{\"duration\":1,\"tracks\":{}}", "{\"duration\":\"1\",\"tracks\":[{}]}",
      "{\"duration\":1e400}", "{\"duration\":1e-400,\"tracks\":[{}]}", "{\"duration\":-0,\"tracks\":[[]]}",
      "{\"duration\":1,\"tracks\":[{\"volume\":-0,\"samples\":[1]}]}", "[" + std::string(100000, '[') + "]",
      std::string(50000, '[') + std::string(50000, ']'), "{\"a\":" + std::string(3000, '{'),
      "\xEF\xBB\xBF" + valid, valid + std::string(1, '\0') + "garbage", valid + " x", valid + "\n",
      std::string(1, '\0') + valid, "{\"duration\":1,\"duration\":\"x\",\"tracks\":[{}]}",
      "{\"d\\u0075ration\":1,\"tracks\":[{}]}", "{\"duration\\u0000\":1,\"tracks\":[{}]}",
      "{\"duration\":1,\"tracks\":[{}],\"s\":\"\\ud83d\"}", "{\"duration\":1,\"tracks\":[{}],\"s\":\"\\udc00\"}",
      "{\"duration\":1,\"tracks\":[{}],\"s\":\"\xC0\x80\"}", "{\"duration\":1,\"tracks\":[{}],\"s\":\"\x7F\"}",
      "{\"duration\":01}", "{\"duration\":1.}", "{\"duration\":.5}", "{\"duration\":+1}", "{\"duration\":1e}",
      "{\"duration\":-}", "{\"duration\":tru}", "{\"duration\":1,}", "{\"duration\" 1}", "{duration:1}",
      "{\"duration\":1}/*c*/", "{\"duration\":18446744073709551615,\"tracks\":[{}]}",
      "{\"duration\":-9223372036854775808,\"tracks\":[{}]}", "{\"duration\":-9223372036854775809,\"tracks\":[{}]}",
  };
  // Each from is replaced by each to, giving 6 x 7 = 42 texts, and only the first occurrence
  // changes. "timestamp":0,"w picks the key frame's timestamp, since the sample's is followed by
  // "signalIndex". Most pairs drop one field and add another that is repeated or of the wrong
  // kind.
  for (const char* from : {"\"volume\":100", "\"signalIndex\":1", "\"weights\":[1,2", "\"volumeKeyframes\":[]",
                           "\"repeatSpat\":false", "\"timestamp\":0,\"w"}) {
    for (const char* to : {"\"volume\":255.0", "\"signalIndex\":257", "\"weights\":[1.9,true", "\"volumeKeyframes\":{}",
                           "\"repeatSpat\":0", "\"timestamp\":\"0\",\"w", "\"volume\":18446744073709551615"}) {
      std::string text = valid;
      const auto at = text.find(from);
      // Each from must occur in valid; otherwise that replacement would test the unchanged text.
      ASSERT_NE(at, std::string::npos) << from;
      texts.push_back(text.replace(at, std::strlen(from), to));
    }
  }
  // agree's own expectations report any difference, so its result is not needed here.
  for (const std::string& text : texts) agree(text);
}

// One rule of the reader per group, each text on either side of it; the
// reference decides what is right. `$` in a text stands for one sample.
TEST(PatternReaderDifferential, AgreesOnEachRuleOfTheScanner) {
  // One sample text. It holds no '$', which the replacement loop below needs in order to end.
  const std::string one =
      R"({"timestamp":0,"signalIndex":1,"speed":1,"repeatCount":1,"preDelay":0,"postDelay":0,"maxDuration":1,)"
      R"("repeatSpat":false,"spatKeyframes":[{"timestamp":0,"weights":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,)"
      R"(17,18,19,20]}],"volumeKeyframes":[],"startCrop":0,"stopCrop":1})";
  const auto withSamples = [&](std::string text) {
    // Searches from the start each time and replaces each '$' in turn.
    for (auto at = text.find('$'); at != std::string::npos; at = text.find('$')) text.replace(at, 1, one);
    return text;
  };
  // A string in a skipped value, in a key, and in a value the reader keeps apart.
  const auto inStrings = [&](const std::string& piece) {
    // Four places: the author value, a key no field uses, the track name, and the duration, where
    // a string stands in for the number it needs.
    return std::vector<std::string>{
        withSamples(R"({"duration":1,"author":")" + piece + R"(","tracks":[{"volume":100,"samples":[$]}]})"),
        withSamples(R"({"duration":1,")" + piece + R"(":0,"tracks":[{"volume":100,"samples":[$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"name":")" + piece + R"(","volume":100,"samples":[$]}]})"),
        withSamples(R"({"duration":")" + piece + R"(","tracks":[{"volume":100,"samples":[$]}]})"),
    };
  };
  struct Group {
    const char* rule;
    std::vector<std::string> texts;
  };
  std::vector<Group> groups;

  // Each piece is tried in the four places that inStrings gives.
  Group overlong{"three-byte sequences after E0 start at A0", {}};
  for (const char* piece : {"\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\xA0\x80", "a\xE0\x90\xA9" "b"})
    for (auto& text : inStrings(piece)) overlong.texts.push_back(std::move(text));
  groups.push_back(std::move(overlong));

  Group hex{"a \\u escape takes four hexadecimal digits", {}};
  // Four hex digits in either case; then characters just outside 0-9, A-F and a-f in ASCII order
  // ('/' and ':', '@' and 'G', '`' and 'g'); then too few digits.
  for (const char* piece : {"\\u00e9", "\\u00E9", "\\u004/", "\\u00:0", "\\u00@1", "\\u00G1", "\\u00`1",
                            "\\u00g1", "\\ud83d\\ude0g", "\\u12"}) {
    for (auto& text : inStrings(piece)) hex.texts.push_back(std::move(text));
  }
  groups.push_back(std::move(hex));

  // The first text has no trailing comma. The others put trailing commas inside skipped values: in
  // author, in a track name, and in an unknown top-level field.
  groups.push_back({"a skipped value has no trailing comma",
                    {withSamples(R"({"duration":1,"author":[1,2],"tracks":[{"volume":100,"samples":[$]}]})"),
                     withSamples(R"({"duration":1,"author":[1,2,],"tracks":[{"volume":100,"samples":[$]}]})"),
                     withSamples(R"({"duration":1,"author":{"a":1,},"tracks":[{"volume":100,"samples":[$]}]})"),
                     withSamples(R"({"duration":1,"author":[{"a":[1,]}],"tracks":[{"volume":100,"samples":[$]}]})"),
                     withSamples(R"({"duration":1,"tracks":[{"name":[[],],"volume":100,"samples":[$]}]})"),
                     withSamples(R"({"duration":1,"tracks":[{"volume":100,"samples":[$]}],"gui":{"a":{},}})")}});

  Group space{"white space is blank, tab, line feed and carriage return", {}};
  // '#' marks one spot for the blank in each form: before a value, inside a skipped array, before
  // the text, or after it. \f and \v fall outside the rule's four characters.
  for (const char* blank : {" ", "\t", "\n", "\r", "\f", "\v"}) {
    for (const char* form : {R"({"duration":1,"tracks":#[{"volume":100,"samples":[$]}]})",
                             R"({"duration":1,"author":[1,#2],"tracks":[{"volume":100,"samples":[$]}]})",
                             R"(#{"duration":1,"tracks":[{"volume":100,"samples":[$]}]})",
                             R"({"duration":1,"tracks":[{"volume":100,"samples":[$]}]}#)"}) {
      std::string text = withSamples(form);
      text.replace(text.find('#'), 1, blank);
      space.texts.push_back(std::move(text));
    }
  }
  groups.push_back(std::move(space));

  // Repeated tracks keys in both orders, with a volume of -1 or an empty list in the first or in
  // the second.
  groups.push_back(
      {"a repeated tracks key",
       {withSamples(R"({"duration":1,"tracks":[{"volume":100,"samples":[$]}],"tracks":[{"volume":7,"samples":[$]}]})"),
        withSamples(R"({"tracks":[{"volume":1,"samples":[$]},{"volume":2,"samples":[$]}],"duration":1,"tracks":[{"volume":3,"samples":[$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"volume":-1,"samples":[$]}],"tracks":[{"volume":9,"samples":[$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"volume":9,"samples":[$]}],"tracks":[{"volume":-1,"samples":[$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"volume":9,"samples":[$]}],"tracks":[]})"),
        withSamples(R"({"duration":1,"tracks":[],"tracks":[{"volume":9,"samples":[$]}]})")}});

  // The same checks for samples, including a number where a sample should be.
  groups.push_back(
      {"a repeated samples key",
       {withSamples(R"({"duration":1,"tracks":[{"volume":100,"samples":[$],"samples":[$,$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"samples":[$,$],"volume":100,"samples":[$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"volume":100,"samples":[1],"samples":[$]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"volume":100,"samples":[$],"samples":[1]}]})"),
        withSamples(R"({"duration":1,"tracks":[{"volume":100,"samples":[$],"samples":[]}]})")}});

  for (const Group& group : groups) {
    SCOPED_TRACE(group.rule);
    int loaded = 0;
    for (const std::string& text : group.texts) {
      agree(text);
      std::shared_ptr<Pattern> p;
      // Counts the texts the reference reader loads, without printing its log.
      capturedLogLines([&] { loaded += reference::makePattern(text, p) == 0; });
    }
    // Each group holds texts on both sides of its rule.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, static_cast<int>(group.texts.size()));
  }
}

}  // namespace
}  // namespace orv::test
