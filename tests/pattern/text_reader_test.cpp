// The text form reader: what it accepts, and every refusal with its text,
// line and column.
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace qs {
namespace {

// Builds a JSON array of count copies of value, e.g. weights(3) gives "[0,0,0]" and a count of 0
// gives "[]".
std::string weights(int count, const std::string& value = "0") {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + value;
  return out + "]";
}

// The twelve fields are written in this fixed order, so the expected columns in the refusal tests
// depend on it; an empty replacement leaves replace_key out, any other replaces its value, and an
// unknown key changes nothing.
std::string sample_with(const std::string& replace_key, const std::string& replace_value) {
  const std::pair<std::string, std::string> fields[] = {
      {"timestamp", "0.5"},   {"signalIndex", "12"},  {"speed", "1"},         {"repeatCount", "1"},
      {"preDelay", "0"},      {"postDelay", "0"},     {"maxDuration", "1.25"}, {"repeatSpat", "false"},
      {"spatKeyframes", "[]"}, {"volumeKeyframes", "[]"}, {"startCrop", "0"},  {"stopCrop", "0"},
  };
  std::string out = "{";
  for (const auto& [key, value] : fields) {
    if (key == replace_key && replace_value.empty()) continue;
    // A size above 1 means a field already follows the opening brace and needs a comma.
    if (out.size() > 1) out += ",";
    out += "\"" + key + "\":" + (key == replace_key ? replace_value : value);
  }
  return out + "}";
}

// One pattern around one sample, on one line.
std::string with_sample(const std::string& sample) {
  // The text before the sample is 47 bytes, so the sample's first byte is at column 48;
  // with_sample("true") thus ends at column 51.
  return R"({"tracks":[{"name":"T","volume":100,"samples":[)" + sample + R"(]}],"duration":1})";
}

// Puts the keyframe text as the only element of the sample's spatKeyframes.
std::string with_keyframe(const std::string& keyframe) { return with_sample(sample_with("spatKeyframes", "[" + keyframe + "]")); }

// Answers "(accepted)" on success so an unexpected acceptance fails the comparison with a readable
// value.
std::string refusal(const std::string& text) {
  auto r = read_pattern(text);
  if (r) return "(accepted)";
  return r.error().text();
}

// Whole values written with a fraction or an exponent are still floating point, as 1e2 shows,
// reported as `100.0`; 21 weights stop at the twenty-first as trailing characters, not as a length
// error; "[1]" is taken as the array form, whose first element must be the tracks sequence; and a
// byte-order mark is refused as no value at column 1.
TEST(TextReader, RefusesWithTheRecordsTexts) {
  struct Case {
    std::string what;
    std::string text;
    std::string refusal;
  } cases[] = {
      {"missing required key", with_sample(sample_with("speed", "")), "missing field `speed` at line 1 column 229"},
      {"required key given null", with_sample(sample_with("speed", "null")), "invalid type: null, expected f32 at line 1 column 93"},
      {"duplicate key of the record", with_sample(R"({"speed":1,"speed":1})"), "duplicate field `speed` at line 1 column 66"},
      {"u8 written with a fraction", with_sample(sample_with("signalIndex", "100.0")), "invalid type: floating point `100.0`, expected u8 at line 1 column 84"},
      {"u8 written with an exponent", with_sample(sample_with("repeatCount", "1e2")), "invalid type: floating point `100.0`, expected u8 at line 1 column 109"},
      {"u8 above its range", with_sample(sample_with("signalIndex", "256")), "invalid value: integer `256`, expected u8 at line 1 column 82"},
      {"u8 below its range", with_sample(sample_with("signalIndex", "-1")), "invalid value: integer `-1`, expected u8 at line 1 column 81"},
      {"19 weights", with_keyframe(R"({"timestamp":0,"weights":)" + weights(19) + "}"), "invalid length 19, expected an array of length 20 at line 1 column 253"},
      {"21 weights", with_keyframe(R"({"timestamp":0,"weights":)" + weights(21) + "}"), "trailing characters at line 1 column 256"},
      {"weight above 255", with_keyframe(R"({"timestamp":0,"weights":)" + weights(20, "300") + "}"), "invalid value: integer `300`, expected u8 at line 1 column 219"},
      {"weights not an array", with_keyframe(R"({"timestamp":0,"weights":{}})"), "invalid type: map, expected an array of length 20 at line 1 column 215"},
      {"short array form", with_keyframe("[0]"), "invalid length 1, expected struct Keyframe with 2 elements at line 1 column 192"},
      {"long array form", with_keyframe("[0," + weights(20) + ",1]"), "trailing characters at line 1 column 235"},
      {"record of the wrong type", with_sample("true"), "invalid type: boolean `true`, expected struct Sample at line 1 column 51"},
      {"list of the wrong type", with_sample(sample_with("volumeKeyframes", R"("x")")), "invalid type: string \"x\", expected a sequence at line 1 column 212"},
      {"bool of the wrong type", with_sample(sample_with("repeatSpat", "0")), "invalid type: integer `0`, expected a boolean at line 1 column 168"},
      {"text of the wrong type", R"({"tracks":[],"duration":1,"author":5})", "invalid type: integer `5`, expected a string at line 1 column 37"},
      {"i8 above its range", R"({"tracks":[],"duration":1,"gui":{"tracks":[{"solo":false,"muted":false,"id":128}]}})", "invalid value: integer `128`, expected i8 at line 1 column 80"},
      {"i8 below its range", R"({"tracks":[],"duration":1,"gui":{"tracks":[{"solo":false,"muted":false,"id":-129}]}})", "invalid value: integer `-129`, expected i8 at line 1 column 81"},
      {"short GuiData array", R"({"tracks":[],"duration":1,"gui":[]})", "invalid length 0, expected struct GuiData with 1 element at line 1 column 34"},
      {"root not a record", "[1]", "invalid type: integer `1`, expected a sequence at line 1 column 3"},
      {"root a string", R"("pattern")", "invalid type: string \"pattern\", expected struct Pattern at line 1 column 9"},
      {"text after the root", R"({"tracks":[],"duration":1}})", "trailing characters at line 1 column 27"},
      {"second line", "{\"tracks\":[],\n\"duration\":true}", "invalid type: boolean `true`, expected f32 at line 2 column 15"},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"only white space", " \n ", "EOF while parsing a value at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF{\"tracks\":[],\"duration\":1}", "expected value at line 1 column 1"},
      {"no value", "x", "expected value at line 1 column 1"},
  };
  // The streamed name and text tell which case failed.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.refusal) << c.what << "\n" << c.text;
}

// Values of unknown keys are skipped but still checked for well-formed text; after the 30-byte
// head the value starts at column 31, where a lone "}" is refused, and after a lone "[" the
// appended "}" at column 32 is.
TEST(TextReader, RefusesMalformedTextWithItsPosition) {
  const std::string head = R"({"tracks":[],"duration":1,"x":)";  // 30 bytes
  struct Case {
    std::string value;  // the value of the skipped key "x"
    std::string refusal;
  } cases[] = {
      {R"("abc)", "EOF while parsing a string at line 1 column 35"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 33"},
      {R"("\q")", "invalid escape at line 1 column 33"},
      {R"("\u12G4")", "invalid escape at line 1 column 36"},
      {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 37"},
      {R"("\uD800x")", "unexpected end of hex escape at line 1 column 38"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 43"},
      {"\"\xC3\x28\"", "invalid UTF-8 in string at line 1 column 32"},
      {"\"\xED\xA0\x80\"", "invalid UTF-8 in string at line 1 column 32"},
      {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 in string at line 1 column 32"},
      {"\"\xC0\xAF\"", "invalid UTF-8 in string at line 1 column 32"},
      {"01", "invalid number at line 1 column 32"},
      {"-", "invalid number at line 1 column 32"},
      {"1.}", "invalid number at line 1 column 33"},
      {"1e}", "invalid number at line 1 column 33"},
      {"nul}", "expected ident at line 1 column 34"},
      {"[1,]}", "trailing comma at line 1 column 34"},
      {"[1 2]}", "expected `,` or `]` at line 1 column 34"},
      {R"({"a" 1}})", "expected `:` at line 1 column 36"},
      {"{1:2}}", "key must be a string at line 1 column 32"},
      {R"({"a":1,}})", "trailing comma at line 1 column 38"},
      {R"({"a":1 "b":2}})", "expected `,` or `}` at line 1 column 38"},
      {"}", "expected value at line 1 column 31"},
      {"[", "expected value at line 1 column 32"},
  };
  // Each value gets a "}" after it to close the root object.
  for (const auto& c : cases) EXPECT_EQ(refusal(head + c.value + "}"), c.refusal) << c.value;
  // At end of input the column equals the text's length, 18, 25 and 23 here.
  EXPECT_EQ(refusal(R"({"tracks":[],"x":[)"), "EOF while parsing a list at line 1 column 18");
  EXPECT_EQ(refusal(R"({"tracks":[],"duration":1)"), "EOF while parsing an object at line 1 column 25");
  EXPECT_EQ(refusal(R"({"tracks":[],"duration")"), "EOF while parsing an object at line 1 column 23");
}

// nested(n) wraps n-1 arrays in the root; the 30-byte head plus 127 brackets ends at column 157,
// the bracket that opens level 128, and 100000 levels are refused at that same column.
TEST(TextReader, NestsAtMost127LevelsSkippedValuesIncluded) {
  auto nested = [](int levels) {  // the root object is the first level
    return R"({"tracks":[],"duration":1,"x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(read_pattern(nested(127)));
  EXPECT_EQ(refusal(nested(128)), "recursion limit exceeded at line 1 column 157");
  EXPECT_EQ(refusal(nested(100000)), "recursion limit exceeded at line 1 column 157");
  // Two hundred braces fail on the second one, where a key is expected, long before the depth
  // limit.
  EXPECT_EQ(refusal(R"({"tracks":[],"duration":1,"x":)" + std::string(200, '{') + "}"),
            "key must be a string at line 1 column 32");
}

// Unknown keys are skipped even when repeated at the root; the written text uses the record's own
// field order, writes null for absent optional fields, drops the track's color and gives duration
// as 2.0.
TEST(TextReader, SkipsKeysTheRecordDoesNotHave) {
  auto p = read_pattern(R"({"name":"a.opn","name":{"deep":[1,{"x":null}]},"tracks":[{"color":"bg-[#08b4e1]",
      "name":"Haptic 1","volume":7,"samples":[]}],"duration":2})");
  ASSERT_TRUE(p) << p.error().text();
  ASSERT_EQ(p->tracks.size(), 1u);
  EXPECT_EQ(p->tracks[0].name, "Haptic 1");
  EXPECT_EQ(p->tracks[0].volume, 7);
  EXPECT_EQ(pattern_text(*p),
            R"({"tracks":[{"name":"Haptic 1","volume":7,"samples":[]}],"description":null,"author":null,)"
            R"("duration":2.0,"gui":null})");
}

// The array forms take fields in the written order: keyframe [timestamp, weights], track [name,
// volume, samples], pattern [tracks, description, author, duration, gui], and gui track [solo,
// muted, lock, id, color].
TEST(TextReader, ReadsTheArrayFormLikeTheObject) {
  std::string w = weights(20, "5");
  auto by_array = read_pattern(with_sample(sample_with("spatKeyframes", "[[0.25," + w + "]]")));
  auto by_object = read_pattern(with_sample(sample_with("spatKeyframes", R"([{"weights":)" + w + R"(,"timestamp":0.25}])")));
  ASSERT_TRUE(by_array && by_object);
  EXPECT_EQ(*by_array, *by_object);
  EXPECT_EQ(by_array->tracks[0].samples[0].spat_keyframes[0].weights[19], 5);

  auto whole = read_pattern(R"([[["Haptic 1",100,[]]],null,"me",1.5,[[[true,false,null,-3,null]]]])");
  ASSERT_TRUE(whole) << whole.error().text();
  EXPECT_EQ(pattern_text(*whole),
            R"({"tracks":[{"name":"Haptic 1","volume":100,"samples":[]}],"description":null,"author":"me",)"
            R"("duration":1.5,"gui":{"tracks":[{"solo":true,"muted":false,"lock":null,"id":-3,"color":null}]}})");
}

TEST(TextReader, TakesWhiteSpaceEscapedKeysAndOptionalFieldsLeftOut) {
  auto p = read_pattern(" \r\n\t{ \"tr\\u0061cks\" : [ ] ,\n \"duration\":1 ,\"gui\":{\"tracks\":[{\"solo\":false,\"muted\":true}]}}\n ");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(pattern_text(*p),
            R"({"tracks":[],"description":null,"author":null,"duration":1.0,)"
            R"("gui":{"tracks":[{"solo":false,"muted":true,"lock":null,"id":null,"color":null}]}})");
}

TEST(TextReader, KeepsTextsAsTheyAre) {
  auto p = read_pattern(R"({"tracks":[],"duration":0,"author":"Zo\u00eb \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t\u0001",)"
                        "\"description\":\"d\xC3\xA9j\xC3\xA0\"}");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->author, "Zo\xC3\xAB \xF0\x9F\x98\x80 \"q\" \\ / \b\f\n\r\t\x01");
  EXPECT_EQ(pattern_text(*p), "{\"tracks\":[],\"description\":\"d\xC3\xA9j\xC3\xA0\",\"author\":"
                              "\"Zo\xC3\xAB \xF0\x9F\x98\x80 \\\"q\\\" \\\\ / \\b\\f\\n\\r\\t\\u0001\",\"duration\":0.0,\"gui\":null}");
}

// -1e39 reads as negative infinity, which the writer puts as null and counts once in
// report.non_finite; 255 and the i8 bounds -128 and 127 are taken, while "-0" and 2^64 read as
// floating point and are refused for a u8.
TEST(TextReader, ReadsNumbersIntoTheirFields) {
  auto p = read_pattern(with_sample(sample_with("speed", "1.3")));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->tracks[0].samples[0].speed, 1.3f);
  auto big = read_pattern(R"({"tracks":[],"duration":-1e39})");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->duration, -std::numeric_limits<float>::infinity());
  TextReport report;
  EXPECT_EQ(pattern_text(*big, &report), R"({"tracks":[],"description":null,"author":null,"duration":null,"gui":null})");
  EXPECT_EQ(report.non_finite, 1u);
  auto edges = read_pattern(R"({"tracks":[{"volume":255,"samples":[]}],"duration":0,"gui":{"tracks":[)"
                            R"({"solo":false,"muted":false,"id":-128},{"solo":false,"muted":false,"id":127}]}})");
  ASSERT_TRUE(edges) << edges.error().text();
  EXPECT_EQ(edges->tracks[0].volume, 255);
  EXPECT_EQ(edges->gui->tracks[0].id, -128);
  EXPECT_EQ(refusal(R"({"tracks":[{"volume":-0,"samples":[]}],"duration":0})"),
            "invalid type: floating point `-0.0`, expected u8 at line 1 column 24");
  EXPECT_EQ(refusal(R"({"tracks":[{"volume":18446744073709551616,"samples":[]}],"duration":0})"),
            "invalid type: floating point `1.8446744073709552e19`, expected u8 at line 1 column 42");
}

// With FloatOverflow::Refuse only values that round past the f32 range are refused, under either
// rounding; 1e-60 rounding to zero is still taken.
TEST(TextReader, RefusesOnlyNumbersThatRoundBeyondTheF32RangeWhenAsked) {
  auto duration = [](const std::string& number, FloatRounding rounding) {
    auto r = read_pattern(R"({"tracks":[],"duration":)" + number + "}", rounding, FloatOverflow::Refuse);
    // std::to_string prints both sides with the same six decimals, so finite results compare as
    // text.
    return r ? std::to_string(r->duration) : r.error().text();
  };
  for (auto rounding : {FloatRounding::Nearest, FloatRounding::ThroughDouble}) {
    EXPECT_EQ(duration("3.4028235e38", rounding), std::to_string(std::numeric_limits<float>::max()));
    EXPECT_EQ(duration("-3.4028234663852886e38", rounding), std::to_string(-std::numeric_limits<float>::max()));
    EXPECT_EQ(duration("1e-60", rounding), std::to_string(0.0f));
    // The column is the byte after the number: the 24-byte head plus six bytes of "3.5e38" gives
    // 31; the next case's 3.40282357e38 exceeds the halfway value 3.4028235677973366e38 and so
    // rounds to infinity.
    EXPECT_EQ(duration("3.5e38", rounding), "invalid value: floating point `3.5e38`, expected f32 at line 1 column 31");
    // Just beyond halfway between the greatest float and the next power of two.
    EXPECT_EQ(duration("3.40282357e38", rounding),
              "invalid value: floating point `3.40282357e38`, expected f32 at line 1 column 38");
    // The refusal quotes the number in full, all 402 bytes, ending before column 427.
    EXPECT_EQ(duration("-1" + std::string(400, '0'), rounding),
              "invalid value: floating point `-1" + std::string(400, '0') + "`, expected f32 at line 1 column 427");
  }
}

}  // namespace
}  // namespace qs
