// The library commands through the router.
#include "effects/catalogue.hpp"

#include "../application/harness.hpp"

#include <gtest/gtest.h>

namespace qs {
namespace {

using testing::Harness;

TEST(Library, CategoriesHoldEverySignalOnceInTheirRuns) {
  Harness h;
  // The call goes through the harness's router. r.ok tells an answer from an error, and r.value
  // holds either one.
  auto r = h.invoke("plugin:library|get_categories");
  ASSERT_TRUE(r.ok) << r.value;
  // Each category lists its signals as inclusive index runs. Avatar is the only split one, holding
  // 9-42 then 66-71 around Game's 43-65.
  const std::pair<const char*, std::vector<std::pair<unsigned, unsigned>>> expected[] = {
      {"Air", {{0, 8}}},         {"Avatar", {{9, 42}, {66, 71}}}, {"Cinematic", {{72, 92}}},
      {"Earth", {{93, 96}}},     {"Electrical", {{97, 107}}},     {"Essentials", {{108, 125}}},
      {"Fire", {{126, 135}}},    {"Game", {{43, 65}}},            {"Materials", {{136, 150}}},
      {"Mechanics", {{151, 160}}}, {"Spells", {{161, 164}}},      {"Supernatural", {{165, 174}}},
      {"UI-Notifications", {{175, 183}}}, {"Water", {{184, 191}}}, {"Weapons", {{192, 203}}},
  };
  ASSERT_EQ(r.value.size(), 15u);
  const char* table_names[] = {"Air", "Avatar", "Cinematic", "Earth", "Electrical", "Essentials", "Fire", "Game",
                               "Materials", "Mechanics", "Spells", "Supernatural", "UI-Notifications", "Water", "Weapons"};
  for (std::size_t c = 0; c < 15; ++c) {
    const Json& category = r.value[c];
    EXPECT_EQ(category["name"], expected[c].first);
    std::vector<unsigned> indices;
    // The runs expand into the exact index order the effects list must follow; Avatar gives 34 + 6
    // = 40 entries.
    for (auto [first, last] : expected[c].second)
      for (unsigned i = first; i <= last; ++i) indices.push_back(i);
    ASSERT_EQ(category["effects"].size(), indices.size()) << expected[c].first;
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const Json& e = category["effects"][k];
      const EffectData& s = **get_signal(static_cast<std::uint8_t>(indices[k]));
      EXPECT_EQ(e["signalIndex"], indices[k]);
      EXPECT_EQ(e["name"], s.name);
      EXPECT_EQ(e["duration"], static_cast<double>(s.duration));
      EXPECT_EQ(e["loopable"], false);
      // The catalogue files the signal under the same category.
      EXPECT_EQ(table_names[static_cast<int>(s.category)], category["name"]) << indices[k];
    }
    std::vector<std::string> keys;
    // Walking the first effect's keys in stored order also fixes the key order in the answer.
    for (auto it = category["effects"][0].begin(); it != category["effects"][0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "duration", "loopable", "signalIndex"}));
  }
  // In Avatar, entry 24 is index 33 and entry 33 is index 42, the end of the first run. Entry 34
  // is index 66, the first after the gap.
  EXPECT_EQ(r.value[1]["effects"][24]["name"], "Touch 2");
  EXPECT_EQ(r.value[1]["effects"][33]["name"], "Mana 1");
  EXPECT_EQ(r.value[1]["effects"][34]["name"], "Disoriented Loop");
}

TEST(Library, AnswersSignalsAndRefusesIndicesOutsideTheCatalogue) {
  Harness h;
  auto info = h.invoke("plugin:library|get_sample_infos", {{"signalIndex", 0}});
  // The duration is the 32-bit float widened to double, hence the long decimal.
  EXPECT_EQ(info.value.dump(), R"({"name":"Pressure Medium 1","duration":2.4231250286102295,"signalIndex":0})");

  auto data = h.invoke("plugin:library|get_effect_data", {{"signalIndex", 108}});
  ASSERT_TRUE(data.ok);
  EXPECT_EQ(data.value["data"].size(), 26u);
  EXPECT_EQ(data.value["sampleRate"], 48000);
  EXPECT_EQ(data.value["name"], "Click Medium");
  auto waves = (*get_signal(108))->data;
  // The JSON data holds the signal's bytes as an array of numbers, one element per byte.
  EXPECT_EQ(data.value["data"], Json(std::vector<unsigned>(waves.begin(), waves.end())));
  EXPECT_EQ(h.invoke("plugin:library|get_effect_data", {{"signalIndex", 96}}).value["data"].size(), 65517u);

  // Indices 204 to 255 fit a u8 but lie beyond the catalogue, so they come back as NotAvailable
  // with the index. 256, -1 and a string instead fail argument reading, with a text error naming
  // the argument and the command.
  struct Case {
    std::string command;
    Json index;
    bool ok;
    Json answer;
  } cases[] = {
      {"get_effect_data", 204, false, {{"NotAvailable", 204}}},
      {"get_effect_data", 255, false, {{"NotAvailable", 255}}},
      {"get_sample_infos", 204, false, {{"NotAvailable", 204}}},
      {"get_effect_data", 256, false,
       "invalid args `signalIndex` for command `get_effect_data`: invalid value: integer `256`, expected u8"},
      {"get_sample_infos", -1, false,
       "invalid args `signalIndex` for command `get_sample_infos`: invalid value: integer `-1`, expected u8"},
      {"get_effect_data", "3", false,
       "invalid args `signalIndex` for command `get_effect_data`: invalid type: string \"3\", expected u8"},
  };
  for (const auto& c : cases) {
    auto r = h.invoke("plugin:library|" + c.command, {{"signalIndex", c.index}});
    EXPECT_EQ(r.ok, c.ok) << c.command << " " << c.index;
    EXPECT_EQ(r.value, c.answer) << c.command << " " << c.index;
  }
  // A missing argument and an unknown command name are also answered as plain text rather than as
  // objects.
  EXPECT_EQ(h.invoke("plugin:library|get_effect_data").value,
            "invalid args `signalIndex` for command `get_effect_data`: command get_effect_data missing required key "
            "signalIndex");
  EXPECT_EQ(h.invoke("plugin:library|get_effect").value, "command get_effect not found");
}

TEST(Library, ServesTheValuesAsBytesUnderTheirOwnPathAndNothingElseThere) {
  Harness h;
  auto waves = (*get_signal(96))->data;
  // The served bytes are the raw values, one char per value, with nothing before or after them.
  auto bytes = h.app().serve_bytes("/effect-data/96");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, std::string(reinterpret_cast<const char*>(waves.data()), waves.size()));
  EXPECT_EQ(h.app().serve_bytes("/effect-data/0")->size(), (*get_signal(0))->data.size());
  // Anything but a decimal catalogue index after /effect-data/ gives nothing. That covers
  // out-of-range, signed, spaced, overlong or absent numbers, and any other path.
  for (const char* path : {"/effect-data/204", "/effect-data/256", "/effect-data/-1", "/effect-data/", "/effect-data/3a",
                           "/effect-data/ 3", "/effect-data/99999999999", "/effect-data", "/index.html", "/"})
    EXPECT_FALSE(h.app().serve_bytes(path).has_value()) << path;
}

}  // namespace
}  // namespace qs
