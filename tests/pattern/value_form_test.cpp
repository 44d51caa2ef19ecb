// The value form: 32-bit floats widened without change, and the readers'
// refusals without a position.
#include "pattern/value_form.hpp"

#include "pattern/text_reader.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qs {
namespace {

// Builds an array of count copies of value; the default of 0 keeps every weight a valid u8, so
// only the length of the array decides whether the keyframe is accepted.
Json weights(int count, Json value = 0) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) out.push_back(value);
  return out;
}

// A sample in which every required key is present and valid, so each refusal case changes exactly
// one key and the refusal can only come from that key.
Json sample() {
  return Json{{"timestamp", 0.5},  {"signalIndex", 12},   {"speed", 1},           {"repeatCount", 1},
              {"preDelay", 0},     {"postDelay", 0},      {"maxDuration", 1.25},  {"repeatSpat", false},
              {"spatKeyframes", Json::array()}, {"volumeKeyframes", Json::array()}, {"startCrop", 0}, {"stopCrop", 0}};
}

// Wraps one sample in the smallest pattern around it: one track holding that sample, and a
// duration. The sample is taken as any Json, so a non-record such as a string can be put where a
// sample record belongs.
Json pattern_with(Json one_sample) {
  return Json{{"name", "untitled.opn"},
              {"tracks", Json::array({Json{{"color", "bg-[#08b4e1]"}, {"name", "T"}, {"volume", 100},
                                           {"samples", Json::array({std::move(one_sample)})}}})},
              {"duration", 1}};
}

// Starts from the valid sample and changes one key: a discarded value removes the key, and any
// other value, null included, replaces it.
Json sample_with(const std::string& key, Json value) {
  Json s = sample();
  // A discarded value is never a real JSON value, so it can mark "remove this key" without taking
  // away null, which must still be testable as a value.
  if (value.is_discarded()) s.erase(key);
  else s[key] = std::move(value);
  return s;
}

// Folds success and failure into one string, so each case is a single string comparison and an
// unexpected acceptance shows up as "(accepted)" against the expected message.
std::string refusal(const Json& value) {
  auto r = pattern_from_value(value);
  return r ? "(accepted)" : r.error();
}

TEST(ValueForm, RefusesWithTheRecordsTextsAndNoPosition) {
  // The marker that sample_with reads as "erase this key".
  const Json gone = Json(Json::value_t::discarded);
  struct Case {
    std::string what;
    Json value;
    std::string refusal;
  } cases[] = {
      {"missing required key", pattern_with(sample_with("speed", gone)), "missing field `speed`"},
      {"required key given null", pattern_with(sample_with("speed", nullptr)), "invalid type: null, expected f32"},
      {"u8 with a fraction", pattern_with(sample_with("signalIndex", 100.0)),
       "invalid type: floating point `100.0`, expected u8"},
      {"u8 above its range", pattern_with(sample_with("repeatCount", 256)), "invalid value: integer `256`, expected u8"},
      {"u8 below its range", pattern_with(sample_with("repeatCount", -1)), "invalid value: integer `-1`, expected u8"},
      {"19 weights", pattern_with(sample_with("spatKeyframes", Json::array({{{"timestamp", 0}, {"weights", weights(19)}}}))),
       "invalid length 19, expected an array of length 20"},
      {"21 weights", pattern_with(sample_with("spatKeyframes", Json::array({{{"timestamp", 0}, {"weights", weights(21)}}}))),
       "invalid length 21, expected fewer elements in array"},
      {"short array form", pattern_with(sample_with("volumeKeyframes", Json::array({Json::array({0})}))),
       "invalid length 1, expected struct VolumeKey with 2 elements"},
      {"long array form", pattern_with(sample_with("volumeKeyframes", Json::array({Json::array({0, 1, 2})}))),
       "invalid length 3, expected fewer elements in array"},
      {"record of the wrong type", pattern_with("sample"), "invalid type: string \"sample\", expected struct Sample"},
      {"bool of the wrong type", pattern_with(sample_with("repeatSpat", 0)), "invalid type: integer `0`, expected a boolean"},
      {"list of the wrong type", pattern_with(sample_with("spatKeyframes", Json::object())), "invalid type: map, expected a sequence"},
      {"i8 above its range",
       Json{{"tracks", Json::array()}, {"duration", 1}, {"gui", {{"tracks", {{{"solo", false}, {"muted", false}, {"id", 128}}}}}}},
       "invalid value: integer `128`, expected i8"},
      {"text of the wrong type", Json{{"tracks", Json::array()}, {"duration", 1}, {"author", true}},
       "invalid type: boolean `true`, expected a string"},
      {"not a record", Json(nullptr), "invalid type: null, expected struct Pattern"},
      {"empty object", Json::object(), "missing field `tracks`"},
  };
  // Each refusal is compared in full, so these texts carry no line or column; the case name is
  // printed when a comparison fails.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.value), c.refusal) << c.what;
}

TEST(ValueForm, ReadsTheFileName) {
  // Map form with no "parent" key: the parent is empty.
  EXPECT_EQ(*file_name_from_value(Json{{"fileName", "a.opn"}}), (FileName{"a.opn", std::nullopt}));
  // An explicit null parent also reads as empty, and an empty file name is accepted.
  EXPECT_EQ(*file_name_from_value(Json{{"fileName", ""}, {"parent", nullptr}}), (FileName{"", std::nullopt}));
  // The array form is positional: file name first, parent second.
  EXPECT_EQ(*file_name_from_value(Json::array({"a.opn", "/tmp"})), (FileName{"a.opn", "/tmp"}));
  EXPECT_EQ(file_name_from_value(Json(nullptr)).error(), "invalid type: null, expected struct FileName");
  // The array form needs both elements; one is refused with its length.
  EXPECT_EQ(file_name_from_value(Json::array({"a.opn"})).error(), "invalid length 1, expected struct FileName with 2 elements");
  EXPECT_EQ(file_name_from_value(Json{{"parent", "/tmp"}}).error(), "missing field `fileName`");
  // Writing always uses the map form and writes an empty parent as null rather than leaving the
  // key out.
  EXPECT_EQ(file_name_to_value({"a.opn", std::nullopt}).dump(), R"({"fileName":"a.opn","parent":null})");
}

TEST(ValueForm, WidensFloatsWithoutChange) {
  // The text leaves out optional keys and gives postDelay as 1e39, which is beyond the largest
  // 32-bit float, so reading it must not fail.
  auto p = read_pattern(
      R"({"tracks":[{"volume":100,"samples":[{"timestamp":0,"signalIndex":0,"speed":1.3,"repeatCount":1,"preDelay":-0.0,)"
      R"("postDelay":1e39,"maxDuration":0,"repeatSpat":false,"spatKeyframes":[],"volumeKeyframes":[],"startCrop":0,)"
      R"("stopCrop":0}]}],"duration":2.423125})");
  ASSERT_TRUE(p) << p.error().text();
  Json v = pattern_to_value(*p);
  // 2.423125 is stored as the nearest 32-bit float, and widening that float to double prints all
  // of its digits, 2.4231250286102295, instead of re-rounding to the short decimal.
  EXPECT_EQ(v["duration"].dump(), "2.4231250286102295");
  EXPECT_EQ(v["tracks"][0]["samples"][0]["speed"].dump(), "1.2999999523162842");
  // The sign of negative zero survives both the float storage and the widening.
  EXPECT_EQ(v["tracks"][0]["samples"][0]["preDelay"].dump(), "-0.0");
  // 1e39 became infinity as a float, and the infinite value comes out as null.
  EXPECT_TRUE(v["tracks"][0]["samples"][0]["postDelay"].is_null());
  EXPECT_EQ(v["description"], nullptr);
  EXPECT_EQ(v["gui"], nullptr);

  // Sent back as it was answered, each value rounds to the same float again.
  v["tracks"][0]["samples"][0]["postDelay"] = 0;
  // postDelay was set back to 0 first, because a null there would be refused as "expected f32";
  // the dump is then parsed again so the values go through text the way a client would send them.
  auto back = pattern_from_value(Json::parse(v.dump()));
  ASSERT_TRUE(back) << back.error();
  // Narrowing 2.4231250286102295 back to float lands on the same float, so the trip out and back
  // loses nothing.
  EXPECT_EQ(back->duration, 2.423125f);
  EXPECT_EQ(back->tracks[0].samples[0].speed, 1.3f);
}

TEST(ValueForm, TakesIntegersForFloatsAndBeyondTheRangeAsInfinity) {
  // A number beyond the float range is not refused: 1e300 narrows to positive infinity.
  auto p = pattern_from_value(Json{{"tracks", Json::array()}, {"duration", 1e300}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->duration, std::numeric_limits<float>::infinity());
  // An integer is accepted where a float is expected; 16777217 is 2^24 + 1, which a 32-bit float
  // cannot hold, so it rounds to the even neighbour 16777216.
  p = pattern_from_value(Json{{"tracks", Json::array()}, {"duration", 16777217}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->duration, 16777216.0f);
}

}  // namespace
}  // namespace qs
