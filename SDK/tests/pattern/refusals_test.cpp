// What the pattern reader refuses, and the log lines it writes.

#include <gtest/gtest.h>

#include <functional>

#include "pattern_builder.hpp"

namespace orv {
namespace {

using namespace test;

// Expected log lines must match the reader's text exactly, prefix included; kSampleKeyframes is
// the outer line that follows every key frame refusal.
const std::string kSampleKeyframes =
    "[E | Track] Incorrect opn format: invalid or empty 'spatKeyframes' and/or 'volumeKeyframes' arrays.";
const std::string kTooManyKeys =
    "[E | Track] Incorrect opn: 'spatKeyframes' and 'volumeKeyframes' arrays should have a maximum size of 20";
// The trailing space is part of the logged text and must stay.
const std::string kNoKind =
    "[E | Track] Incorrect opn: Each tracks should contains 'spatKeyframes' array OR 'volumeKeyframes' array ";
const std::string kBadWeightsForm =
    "[E | Track] Incorrect opn: invalid data in spatialization or volume arrays. 'timestamp' should be a float, "
    "'volume' an integer and 'weights' arrays cannot be empty.";
// The two form lines differ only in the list key that the mode names.
const std::string kBadVicinitiesForm =
    "[E | Track] Incorrect opn: invalid data in spatialization or volume arrays. 'timestamp' should be a float, "
    "'volume' an integer and 'vicinities' arrays cannot be empty.";
const std::string kBadVicinity =
    "[E | Track] Incorrect opn: invalid data in 'vicinities'. 'position' should be an array of 3 float, "
    "'orientation' an array of 4 float, 'scale' be an array of 3 float, and 'amplitude' be an integer.";
const std::string kWeightsCount = "[E | Track] Incorrect opn: each 'weights' array should hold 20 numbers.";
// Logged when both arrays pass the per-array limit but their merge holds more than 20 key frames.
const std::string kMergedCount =
    "[E | Track] Incorrect opn: a sample holds more than 20 keyframes once 'spatKeyframes' and 'volumeKeyframes' "
    "are merged";

// Builds the line for a sample key of the wrong kind: sampleLine("speed", "float") ends with
// "'speed' value (float)".
std::string sampleLine(const std::string& key, const std::string& kind) {
  return "[E | Track] Incorrect opn format: each sample should contain a '" + key + "' value (" + kind + ")";
}

// lines holds the whole expected log in order; an empty list means a refusal that logs nothing.
struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// Texts that must be refused before any track is read: code -5, no pattern, and exactly the listed
// lines.
TEST(PatternRefusals, RootTexts) {
  const std::string valid = validPattern().dump();
  // A second value after the root, a comment, invalid UTF-8 and 1e400, which overflows a double,
  // all fail parsing; an array root, even nested 100000 deep, parses but has no 'duration'; a
  // non-object track is refused silently.
  const TextCase cases[] = {
      {"empty text", "", {"[E | Pattern] Incorrect opn format: wrongly formed json"}},
      {"second value after the object", valid + " {}", {"[E | Pattern] Incorrect opn format: wrongly formed json"}},
      {"comment", "/* c */ " + valid, {"[E | Pattern] Incorrect opn format: wrongly formed json"}},
      {"empty object", "{}",
       {"[E | Pattern] Incorrect opn format: the pattern should contain a 'duration' value (float)"}},
      {"array root", "[1]",
       {"[E | Pattern] Incorrect opn format: the pattern should contain a 'duration' value (float)"}},
      {"duration as text", R"({"duration": "1", "tracks": []})",
       {"[E | Pattern] Incorrect opn format: the pattern should contain a 'duration' value (float)"}},
      {"empty tracks", R"({"duration": 1, "tracks": []})",
       {"[E | Pattern] Incorrect opn format: the pattern should contain at least one track"}},
      {"tracks not an array", R"({"duration": 1, "tracks": {}})",
       {"[E | Pattern] Incorrect opn format: the pattern should contain at least one track"}},
      {"track not an object", R"({"duration": 1, "tracks": [1]})", {}},
      {"number beyond double range", R"({"duration": 1e400, "tracks": []})",
       {"[E | Pattern] Incorrect opn format: wrongly formed json"}},
      {"invalid UTF-8 in a text", "{\"duration\": 1, \"author\": \"\xff\", \"tracks\": []}",
       {"[E | Pattern] Incorrect opn format: wrongly formed json"}},
      {"nested a hundred thousand deep", std::string(100000, '[') + std::string(100000, ']'),
       {"[E | Pattern] Incorrect opn format: the pattern should contain a 'duration' value (float)"}},
  };
  // Each case is checked on its own, and its name tags every failure message.
  for (const TextCase& c : cases) {
    LoadResult r = loadText(c.text);
    EXPECT_EQ(r.code, -5) << c.name;
    EXPECT_EQ(r.pattern, nullptr) << c.name;
    EXPECT_EQ(r.lines, c.lines) << c.name;
  }
}

// lines lists the expected log exactly, in order.
struct EditCase {
  const char* name;
  std::function<void(Json&)> edit;  // applied to the pattern's one track or sample
  std::vector<std::string> lines;
};

// Each case starts from a fresh valid pattern, so edits never pile up; onSample chooses whether
// the edit reaches the first sample of the first track or the track itself.
void expectRefusals(const std::vector<EditCase>& cases, bool onSample) {
  for (const EditCase& c : cases) {
    Json p = validPattern();
    c.edit(onSample ? p["tracks"][0]["samples"][0] : p["tracks"][0]);
    LoadResult r = loadText(p.dump());
    EXPECT_EQ(r.code, -5) << c.name;
    // Only the code and the log are checked here, not the pattern.
    EXPECT_EQ(r.lines, c.lines) << c.name;
  }
}

// A track volume must be written as an unsigned integer: 100.0 and 1e30 are floats, so both fail
// just like -1 or a missing key.
TEST(PatternRefusals, TrackKeys) {
  const std::string volume =
      "[E | Track] Incorrect opn format: each track should contain a 'volume' value (unsigned integer)";
  const std::string samples = "[E | Track] Incorrect opn format: each track should contain at least one 'samples'";
  expectRefusals({{"volume written as 100.0", [](Json& t) { t["volume"] = 100.0; }, {volume}},
                  {"negative volume", [](Json& t) { t["volume"] = -1; }, {volume}},
                  {"missing volume", [](Json& t) { t.erase("volume"); }, {volume}},
                  {"volume beyond 64 bits", [](Json& t) { t["volume"] = 1e30; }, {volume}},
                  {"empty samples", [](Json& t) { t["samples"] = Json::array(); }, {samples}},
                  {"samples not an array", [](Json& t) { t["samples"] = 3; }, {samples}}},
                 false);
}

// The cases follow the order in which sample keys are read; each breaks one key while all keys
// before it stay valid, so the broken key is the one named. With every key missing, only timestamp
// is named.
TEST(PatternRefusals, SampleKeysInTheirOrder) {
  expectRefusals(
      {{"not an object", [](Json& s) { s = 7; }, {sampleLine("timestamp", "float")}},
       {"timestamp missing", [](Json& s) { s.erase("timestamp"); }, {sampleLine("timestamp", "float")}},
       {"timestamp boolean", [](Json& s) { s["timestamp"] = true; }, {sampleLine("timestamp", "float")}},
       {"signalIndex float", [](Json& s) { s["signalIndex"] = 1.5; }, {sampleLine("signalIndex", "unsigned integer")}},
       {"speed text", [](Json& s) { s["speed"] = "1"; }, {sampleLine("speed", "float")}},
       {"repeatCount negative", [](Json& s) { s["repeatCount"] = -1; },
        {sampleLine("repeatCount", "unsigned integer")}},
       {"preDelay missing", [](Json& s) { s.erase("preDelay"); }, {sampleLine("preDelay", "float")}},
       {"postDelay null", [](Json& s) { s["postDelay"] = nullptr; }, {sampleLine("postDelay", "float")}},
       {"maxDuration missing", [](Json& s) { s.erase("maxDuration"); }, {sampleLine("maxDuration", "float")}},
       {"repeatSpat number", [](Json& s) { s["repeatSpat"] = 1; }, {sampleLine("repeatSpat", "boolean")}},
       {"startCrop missing", [](Json& s) { s.erase("startCrop"); }, {sampleLine("startCrop", "float")}},
       {"stopCrop missing", [](Json& s) { s.erase("stopCrop"); }, {sampleLine("stopCrop", "float")}},
       {"all missing: the first key is named", [](Json& s) { s = Json::object(); },
        {sampleLine("timestamp", "float")}}},
      true);
}

TEST(PatternRefusals, KeyframeArrays) {
  // Builds an array of n keys, make(i) giving key i.
  auto keys = [](int n, auto make) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(make(i));
    return a;
  };
  // Every key frame refusal logs two lines, the inner reason and then kSampleKeyframes; a missing
  // or malformed array logs only the second.
  expectRefusals(
      {{"spatKeyframes missing", [](Json& s) { s.erase("spatKeyframes"); }, {kSampleKeyframes}},
       {"spatKeyframes empty", [](Json& s) { s["spatKeyframes"] = Json::array(); }, {kSampleKeyframes}},
       {"volumeKeyframes missing", [](Json& s) { s.erase("volumeKeyframes"); }, {kSampleKeyframes}},
       {"volumeKeyframes an object", [](Json& s) { s["volumeKeyframes"] = Json::object(); }, {kSampleKeyframes}},
       {"21 spatial keys",
        [&](Json& s) { s["spatKeyframes"] = keys(21, [](int i) { return weightsKey(i * 0.01, uniformWeights(1)); }); },
        {kTooManyKeys, kSampleKeyframes}},
       {"21 volume keys", [&](Json& s) { s["volumeKeyframes"] = keys(21, [](int i) { return volumeKey(i * 0.01, 50); }); },
        {kTooManyKeys, kSampleKeyframes}},
       {"first key of neither kind", [](Json& s) { s["spatKeyframes"] = {{{"timestamp", 0}}}; },
        {kNoKind, kSampleKeyframes}},
       {"first key not an object", [](Json& s) { s["spatKeyframes"] = {5}; }, {kNoKind, kSampleKeyframes}},
       {"empty weights", [](Json& s) { s["spatKeyframes"][0]["weights"] = Json::array(); },
        {kBadWeightsForm, kSampleKeyframes}},
       {"spatial timestamp text", [](Json& s) { s["spatKeyframes"][0]["timestamp"] = "0"; },
        {kBadWeightsForm, kSampleKeyframes}},
       {"second key of the other kind",
        [](Json& s) { s["spatKeyframes"].push_back(vicinityKey(1, {vicinity({0, 0, 0}, 1)})); },
        {kBadWeightsForm, kSampleKeyframes}},
       {"volume as float", [](Json& s) { s["volumeKeyframes"] = {{{"timestamp", 0}, {"volume", 50.5}}}; },
        {kBadWeightsForm, kSampleKeyframes}},
       {"volume key without timestamp", [](Json& s) { s["volumeKeyframes"] = {{{"volume", 50}}}; },
        {kBadWeightsForm, kSampleKeyframes}},
       {"19 weights", [](Json& s) { s["spatKeyframes"][0]["weights"] = Json(std::vector<int>(19, 1)); },
        {kWeightsCount, kSampleKeyframes}},
       {"21 weights", [](Json& s) { s["spatKeyframes"][0]["weights"] = Json(std::vector<int>(21, 1)); },
        {kWeightsCount, kSampleKeyframes}},
       {"a weight that is text", [](Json& s) { s["spatKeyframes"][0]["weights"][3] = "x"; },
        {kWeightsCount, kSampleKeyframes}},
       {"11 + 11 keys merge to 22",
        [&](Json& s) {
          // Spatial keys at 0, 0.1, ..., 1.0 and volume keys at 0.05, 0.15, ..., 1.05 never share
          // a timestamp, so the case expects all 22 to survive the merge while each array alone
          // stays within 20.
          s["spatKeyframes"] = keys(11, [](int i) { return weightsKey(i * 0.1, uniformWeights(1)); });
          s["volumeKeyframes"] = keys(11, [](int i) { return volumeKey(i * 0.1 + 0.05, 50); });
        },
        {kMergedCount, kSampleKeyframes}}},
      true);
}

TEST(PatternRefusals, VicinityKeyframes) {
  // The edited vicinity comes second, after a valid one, so the check must reach every object of
  // the list and not only the first.
  auto withVicinity = [](Json v) {
    return [v](Json& s) { s["spatKeyframes"] = {vicinityKey(0, {vicinity({0, 0, 0}, 50), v})}; };
  };
  Json noScale = vicinity({0, 0, 0}, 50);
  noScale.erase("scale");
  Json shortOrientation = vicinity({0, 0, 0}, 50);
  // An orientation needs 4 numbers, so 3 is refused.
  shortOrientation["orientation"] = {1, 0, 0};
  Json textAmplitude = vicinity({0, 0, 0}, 50);
  textAmplitude["amplitude"] = "50";
  expectRefusals({{"scale missing", withVicinity(noScale), {kBadVicinity, kSampleKeyframes}},
                  {"orientation of 3", withVicinity(shortOrientation), {kBadVicinity, kSampleKeyframes}},
                  {"amplitude text", withVicinity(textAmplitude), {kBadVicinity, kSampleKeyframes}},
                  {"not an object", withVicinity(Json(3)), {kBadVicinity, kSampleKeyframes}},
                  {"empty vicinities", [](Json& s) { s["spatKeyframes"] = {vicinityKey(0, Json::array())}; },
                   {kBadVicinitiesForm, kSampleKeyframes}},
                  {"bad volume key in vicinity mode",
                   [](Json& s) {
                     // A valid vicinity key puts the reader in vicinity mode, so the refusal of
                     // the volume -3, which is not an unsigned integer, names 'vicinities'.
                     s["spatKeyframes"] = {vicinityKey(0, {vicinity({0, 0, 0}, 50)})};
                     s["volumeKeyframes"] = {{{"timestamp", 0}, {"volume", -3}}};
                   },
                   {kBadVicinitiesForm, kSampleKeyframes}}},
                 true);
}

TEST(PatternRefusals, SixSamplesSoundingAtOnce) {
  Json samples = Json::array();
  // Six samples of length 0 start together and never end, so all six overlap, one more than the
  // five slots the refusal line names.
  for (int i = 0; i < 6; ++i) samples.push_back(timedSample(0, 0));  // no end: they repeat until stopped
  LoadResult r = loadText(pattern(Json::array({track(samples)}), 0).dump());
  EXPECT_EQ(r.code, -5);
  EXPECT_EQ(r.pattern, nullptr);
  // This refusal is tagged "Pattern", not "Track", and leaves no pattern.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"[E | Pattern] Incorrect pattern construction: maximum number of "
                                               "simultaneous slots (5) exceeded"}));
  // Five endless samples are accepted and count as five slots.
  samples.erase(samples.begin());
  EXPECT_EQ(loadClean(pattern(Json::array({track(samples)}), 0))->getMaxSimultaneousSlots(), 5);
}

// Keys the reader does not use, at root, track and sample level, are ignored.
TEST(PatternRefusals, AcceptedForms) {
  Json p = validPattern();
  p["duration"] = true;  // a boolean duration reads as 1
  p["gui"] = {{"anything", 1}};
  p["tracks"][0]["color"] = "#fff";
  p["tracks"][0]["samples"][0]["extra"] = 1;
  EXPECT_EQ(loadClean(p)->getDuration(), 1.0f);
  // true gives 1, false 0, 1.9 truncates to 1, -1 wraps to 255, 300 keeps 44, and 1e9 is
  // 1000000000, whose low byte is 0.
  EXPECT_EQ(loadClean(onePattern(sample(Json::array({weightsKey(0, Json::array({true, false, 1.9, -1, 300, 0, 0, 0, 0, 0,
                                                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 1e9}))}))))
                ->sampleAt(0, 0)
                .keyframes[0]
                .intensities,
            (std::array<std::uint8_t, 20>{1, 0, 1, 255, 44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A weight is read as an unsigned byte: an integer keeps its low 8 bits, and a
// float gives what the integer it truncates to gives.
TEST(PatternRefusals, WeightsKeepTheLowByteOfTheirInteger) {
  // Floats truncate toward zero before the low byte is kept: -3.9 gives -3 and then 253, -0.5
  // gives 0, -1.5 gives -1 and then 255. 4294967296.5 and 9223372036854775808.0 truncate to
  // integers whose low byte is 0; 18446744073709551615 as an unsigned integer gives 255.
  const struct {
    const char* weight;
    std::uint8_t byte;
  } cases[] = {
      {"-3", 253}, {"300", 44}, {"256", 0}, {"-256", 0}, {"-1", 255}, {"18446744073709551615", 255},
      {"-3.0", 253}, {"-3.9", 253}, {"300.7", 44}, {"255.9", 255}, {"256.0", 0}, {"-0.5", 0}, {"-1.5", 255},
      {"1.9", 1}, {"1e9", 0}, {"4294967296.5", 0}, {"9223372036854775808.0", 0},
      // beyond the integers' range: saturated first
      {"1e30", 255}, {"-1e30", 0}, {"18446744073709551616.0", 255},
  };
  for (const auto& c : cases) {
    // Parsed from text so the value keeps its JSON kind as written: "-3.0" stays a float and
    // "18446744073709551615" an unsigned integer.
    Json weights = Json::parse(std::string("[") + c.weight + "]");
    // Nineteen fillers make up the 20 weights that a key must hold.
    for (int a = 1; a < 20; ++a) weights.push_back(7);
    const auto pattern = loadClean(onePattern(sample(Json::array({weightsKey(0, weights)}))));
    ASSERT_NE(pattern, nullptr) << c.weight;
    // Only the first actuator's byte is compared.
    EXPECT_EQ(pattern->sampleAt(0, 0).keyframes[0].intensities[0], c.byte) << c.weight;
  }
}

}  // namespace
}  // namespace orv
