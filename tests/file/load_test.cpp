// load_file through the router: the dialog, the answers for every fixture,
// and the states a load changes.
#include "document/document.hpp"
#include "file/dialogs.hpp"

#include "../application/harness.hpp"
#include "../application/temp_dir.hpp"
#include "refused_shapes.hpp"

#include <gtest/gtest.h>

namespace qs {
namespace {

using testing::Harness;
using testing::TempDir;

// Folder of the .opn fixture files; each expected "parent" in an answer below is this path's
// string.
const std::filesystem::path fixtures = QS_FILE_FIXTURES;

// Builds a dialog answer in the form the harness takes: "open:" and then the path. A plain
// "cancel" stands for a dismissed dialog and answers NoFile.
std::string open_answer(const std::filesystem::path& path) { return "open:" + path.string(); }

// Each fixture parses as a record but breaks a pattern rule, and must answer InvalidData with
// exactly this text. A change to any refusal's wording therefore fails here.
TEST(LoadFile, RefusesEachFixtureWithItsText) {
  const std::pair<const char*, const char*> cases[] = {
      {"index-unknown.opn", "Index unknown 204"},
      {"speed-too-low.opn", "Speed 0.01 not between 0.01 and 100 for signalIndex 5"},
      {"speed-too-high.opn", "Speed 100 not between 0.01 and 100 for signalIndex 5"},
      {"speed-tiny.opn", "Speed 0.005 not between 0.01 and 100 for signalIndex 5"},
      {"stop-crop-beyond-signal.opn", "StopCrop bigger than sample duration for signal 5"},
      {"start-crop-beyond-signal.opn", "StartCrop is bigger than sample duration for signal 5"},
      {"start-crop-after-stop-crop.opn", "StartCrop is bigger than StopCrop for signal 5"},
      {"key-after-repeats.opn", "keys or volume not in range for sample with singalIndex: 5"},
      {"volume-above-250.opn", "keys or volume not in range for sample with singalIndex: 5"},
      {"key-before-start-repeating.opn", "keys or volume not in range for sample with signalIndex: 5"},
      {"weight-above-250-repeating.opn", "keys or volume not in range for sample with signalIndex: 5"},
      {"index-256.opn", "invalid value: integer `256`, expected u8 at line 2 column 35"},
      {"not-a-pattern.opn", "invalid length 0, expected struct Pattern with 5 elements at line 1 column 2"},
      {"gui-id-beyond-i8.opn", "gui track 128 has no id and its position does not fit an i8"},
  };
  Harness h;
  // The document is marked unsaved before any load, so a load that went through would clear the
  // flag and the checks after the loop would catch it.
  h.page_event("unsaved", true);
  for (const auto& [name, text] : cases) {
    // Queues the answer for the next open dialog; each invoke uses up one answer.
    h.answer_dialog(open_answer(fixtures / name));
    auto r = h.invoke("plugin:file|load_file");
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.value, Json({{"InvalidData", text}})) << name;
  }
  // A failed load changes nothing.
  EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
  // The states are read straight from the app as well as through the window title; the save tests
  // show the Title state changing before the window does.
  EXPECT_EQ(h.app().try_state<Title>()->get(), "Untitled.opn");
  EXPECT_TRUE(h.app().try_state<Unsaved>()->value.load());
}

// The shapes come from refused_shapes.hpp, where each text is built to sit just past a limit the
// load enforces.
TEST(LoadFile, RefusesRowsWithoutIdsOfTheirOwnAndNumbersBeyondF32) {
  TempDir dir;
  Harness h;
  h.page_event("unsaved", true);
  for (const auto& shape : testing::refused_shapes()) {
    h.answer_dialog(open_answer(dir.write(shape.name, shape.text)));
    auto r = h.invoke("plugin:file|load_file");
    EXPECT_FALSE(r.ok) << shape.name;
    EXPECT_EQ(r.value, Json({{"InvalidData", shape.refusal}})) << shape.name;
  }
  EXPECT_EQ(h.title(), "Studio - Untitled.opn*");
  EXPECT_TRUE(h.app().try_state<Unsaved>()->value.load());
  // Every id of an i8, once each, opens.
  std::vector<std::string> ids;
  // The ids -128 to 127 give 256 distinct ids, one for every i8 value. That is also the most
  // tracks allowed, since 300 tracks are refused with "at most 256", so this is the largest
  // pattern that still opens.
  for (int id = -128; id <= 127; ++id) ids.push_back(std::to_string(id));
  h.answer_dialog(open_answer(dir.write("all-ids.opn", testing::tracks_text(256, testing::gui_text(ids)))));
  auto r = h.invoke("plugin:file|load_file");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["pattern"]["tracks"].size(), 256u);
}

TEST(LoadFile, AnswersTheFileAndThePatternAndMakesItCurrent) {
  Harness h;
  h.page_event("unsaved", true);
  h.answer_dialog(open_answer(fixtures / "valid-without-gui.opn"));
  auto r = h.invoke("plugin:file|load_file");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["file"], Json({{"fileName", "valid-without-gui.opn"}, {"parent", fixtures.string()}}));
  const Json& p = r.value["pattern"];
  // A pattern without gui still answers one default entry per track, with every flag false and id
  // and color null.
  EXPECT_EQ(p["gui"]["tracks"], Json::parse(R"([{"solo":false,"muted":false,"lock":false,"id":null,"color":null},
                                                {"solo":false,"muted":false,"lock":false,"id":null,"color":null}])"));
  ASSERT_EQ(p["tracks"][0]["samples"].size(), 2u);
  EXPECT_EQ(p["tracks"][0]["samples"][0]["timestamp"], 0.5);  // file order: loading sorts nothing
  // Comparing the dump text pins every digit of the double answered, which an equality with a
  // short literal would not.
  EXPECT_EQ(p["tracks"][0]["samples"][0]["maxDuration"].dump(), "1.2695000171661377");
  EXPECT_EQ(h.title(), "Studio - valid-without-gui.opn");
  EXPECT_EQ(h.app().try_state<Title>()->get(), "valid-without-gui.opn");
  EXPECT_FALSE(h.app().try_state<Unsaved>()->value.load());

  // A second load on the same harness replaces the current file; the expected list pins the flags,
  // ids and colors answered for each entry of this fixture.
  h.answer_dialog(open_answer(fixtures / "valid-partial-gui.opn"));
  r = h.invoke("plugin:file|load_file");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["pattern"]["gui"]["tracks"], Json::parse(R"([
      {"solo":true,"muted":false,"lock":false,"id":0,"color":null},
      {"solo":false,"muted":true,"lock":true,"id":9,"color":"bg-[#785ef0]"},
      {"solo":false,"muted":false,"lock":false,"id":2,"color":"bg-[#08b4e1]"},
      {"solo":false,"muted":false,"lock":false,"id":3,"color":null}])"));

  // Each load tells the page the chosen file's size before reading it.
  std::vector<Json> opening;
  // Only the opening_file events are kept, one per load, in load order.
  for (const auto& e : h.records("event"))
    if (e.name == "opening_file") opening.push_back(e.value);
  // Each event's bytes equals that file's size on disk; the order matches the two loads.
  EXPECT_EQ(opening, (std::vector<Json>{{{"bytes", std::filesystem::file_size(fixtures / "valid-without-gui.opn")}},
                                        {{"bytes", std::filesystem::file_size(fixtures / "valid-partial-gui.opn")}}}));

  // Exactly two dialogs were recorded, one per load.
  auto dialogs = h.records("dialog");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].name, "open");
  EXPECT_EQ(dialogs[0].value["title"], "Select File");
}

// The answers given at construction are taken one per invoke, in order: a cancel, a missing file,
// then a folder.
TEST(LoadFile, AnswersNoFileAccessDeniedAndReadErrors) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.opn");
  Harness h({"quelvari-studio"}, {"cancel", open_answer(dir / "missing.opn"), open_answer(dir / "folder.opn")});
  EXPECT_EQ(h.invoke("plugin:file|load_file").value, "NoFile");
  // A file that does not exist answers AccessDenied, not a separate not-found value.
  EXPECT_EQ(h.invoke("plugin:file|load_file").value, "AccessDenied");
  EXPECT_EQ(h.invoke("plugin:file|load_file").value, "AccessDenied");  // a folder is not a file to read
  // No load succeeded and no unsaved event was sent, so the window title was never set.
  EXPECT_EQ(h.title(), "");
}

// The open and save dialogs share one filter for the opn extension only, and neither picks a
// folder.
TEST(LoadFile, DialogsCarryThePatternFilterOnly) {
  for (const FileDialog& d : {open_dialog(), save_dialog("a.opn")}) {
    ASSERT_EQ(d.filters.size(), 1u);
    EXPECT_EQ(d.filters[0].name, "Orvantis Pattern Notation");
    EXPECT_EQ(d.filters[0].extensions, std::vector<std::string>{"opn"});
    EXPECT_FALSE(d.directory);
    EXPECT_EQ(d.owner, "");
  }
}

}  // namespace
}  // namespace qs
